#!/usr/bin/env python3
"""Writes a large log for the analysis benchmark (build/bench/analyse_log).

    gen_analysis_log.py OUT [--lines 1000000] [--days 5 | --lines-per-day N] [--visitors N]
                        [--format w3c|combined] [--seed 11] [--mix classic|modern]
                        [--first-day 2026/10/01]

Hits are spread evenly over the days in time order from --first-day (an analysis takes no
day after tomorrow: give a year's log a first day a year back); --lines-per-day sets the
days from the size of a day instead (the last day takes what is left). W3C and combined logs
of the same arguments hold the same hits. Each day has its own set of client
addresses (mostly Chinese ranges, some foreign), page popularity follows a Zipf law over
2,000 pages in the demonstration site's channels, page views pull in images and styles,
and referrers mix the site itself, outside sites and search engines with UTF-8 and GBK
percent-encoded keywords. A few per cent are crawler hits and error hits.

--mix modern writes the traffic of a site today instead: about 5,000 pages without per-item
queries, one pool of about 7,000 client addresses over all the days (--visitors sets its size),
current Chrome, Safari, Edge, Firefox and mobile agents, and https referrers.
"""
import argparse
import bisect
import datetime
import random
import urllib.parse

FIRST_DAY = datetime.date(2026, 10, 1)
AGENTS = [
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/120.0+Safari/537.36",
    "Mozilla/4.0+(compatible;+MSIE+8.0;+Windows+NT+6.1;+Trident/4.0)",
    "Mozilla/5.0+(Windows+NT+6.1;+rv:109.0)+Gecko/20100101+Firefox/115.0",
    "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+17_0+like+Mac+OS+X)+AppleWebKit/605.1.15+Mobile/15E148",
    "Mozilla/5.0+(Linux;+Android+13)+AppleWebKit/537.36+Chrome/119.0+Mobile+Safari/537.36",
    "Opera/9.80+(Windows+NT+6.1)+Presto/2.12.388+Version/12.16",
]
MODERN_AGENTS = [
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/131.0.0.0+Safari/537.36",
    "Mozilla/5.0+(Macintosh;+Intel+Mac+OS+X+10_15_7)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/131.0.0.0+Safari/537.36",
    "Mozilla/5.0+(Macintosh;+Intel+Mac+OS+X+10_15_7)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+Version/18.1+Safari/605.1.15",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/131.0.0.0+Safari/537.36+Edg/131.0.0.0",
    "Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64;+rv:133.0)+Gecko/20100101+Firefox/133.0",
    "Mozilla/5.0+(X11;+Linux+x86_64;+rv:133.0)+Gecko/20100101+Firefox/133.0",
    "Mozilla/5.0+(iPhone;+CPU+iPhone+OS+18_1+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+Version/18.1+Mobile/15E148+Safari/604.1",
    "Mozilla/5.0+(iPad;+CPU+OS+17_6+like+Mac+OS+X)+AppleWebKit/605.1.15+(KHTML,+like+Gecko)+Version/17.6+Mobile/15E148+Safari/604.1",
    "Mozilla/5.0+(Linux;+Android+10;+K)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/131.0.0.0+Mobile+Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+14;+SM-S918B)+AppleWebKit/537.36+(KHTML,+like+Gecko)+SamsungBrowser/26.0+Chrome/122.0.0.0+Mobile+Safari/537.36",
    "Mozilla/5.0+(Linux;+Android+14;+23127PN0CC)+AppleWebKit/537.36+(KHTML,+like+Gecko)+Chrome/118.0.0.0+Mobile+Safari/537.36+MicroMessenger/8.0.47",
]
MODERN_WEIGHTS = [30, 6, 8, 9, 5, 1, 18, 2, 12, 3, 6]
CRAWLERS = [
    "Mozilla/5.0+(compatible;+Baiduspider/2.0;++http://www.baidu.com/search/spider.html)",
    "Mozilla/5.0+(compatible;+Googlebot/2.1;++http://www.google.com/bot.html)",
]
CHINA = ["202.96", "61.135", "218.30", "116.228", "123.125", "221.130", "58.60", "113.108", "183.60", "222.73"]
ABROAD = ["8.8", "13.107", "52.84", "81.2", "150.101"]
WORDS = ["网站分析", "日志", "访问统计", "下载", "新闻", "产品价格", "kovra", "web log", "流量", "中文搜索"]
# What differs between the two kinds of traffic; the rest of a log is made the same way.
MIXES = {
    "classic": {
        "home": "/index.htm",
        "page_count": 2000,
        "pages": ["/news/%05d.htm", "/products/p%04d.aspx", "/products/download/d%04d.php", "/about/a%04d.html"],
        "site": "http://www.kovra-demo.cn",
        "no_referrer_below": 0.6,
        "outside": ["http://bbs.example.com.cn/thread-12.html", "http://www.partner.cn/links.htm",
                    "http://weibo.example.cn/u/123", "http://news.example.net/a/2026.shtml"],
        "engines": ["http://www.baidu.com/s?wd=%s&ie=utf-8", "http://www.google.com.hk/search?hl=zh-CN&q=%s",
                    "http://www.sogou.com/web?query=%s"],
    },
    "modern": {
        "home": "/",
        "page_count": 5000,
        "pages": ["/blog/2026/post-%04d/", "/products/%04d.html", "/docs/guide/section-%04d.html", "/news/%05d.html",
                  "/api/items/%04d.json"],
        "site": "https://www.kovra-demo.cn",
        "no_referrer_below": 0.62,
        "outside": ["https://bbs.example.com.cn/thread-12.html", "https://www.partner.cn/links",
                    "https://weibo.example.cn/u/123", "https://news.example.net/a/2026.shtml",
                    "https://www.zhihu.example.com/question/42", "https://t.co/AbCdEf"],
        "engines": ["https://www.google.com/", "https://www.bing.com/search?q=%s&form=QBLH",
                    "https://www.baidu.com/s?wd=%s&ie=utf-8", "https://www.sogou.com/web?query=%s"],
    },
}


def pages(mix):
    """The site's pages: the home page, then the mix's patterns in turn."""
    return [mix["home"]] + [mix["pages"][i % len(mix["pages"])] % i for i in range(1, mix["page_count"])]


def zipf_cdf(n, s=1.1):
    weights = [1.0 / (k ** s) for k in range(1, n + 1)]
    total = sum(weights)
    acc, cdf = 0.0, []
    for w in weights:
        acc += w / total
        cdf.append(acc)
    return cdf


def keyword(rng):
    word = rng.choice(WORDS)
    if rng.random() < 0.5:
        return urllib.parse.quote(word.encode("utf-8"))
    return urllib.parse.quote(word.encode("gbk"))


def referrer(rng, page_list, cdf, mix):
    r = rng.random()
    if r < 0.45:
        return mix["site"] + page_list[bisect.bisect(cdf, rng.random()) % len(page_list)]
    if r < mix["no_referrer_below"]:
        return "-"
    if r < 0.72:
        return rng.choice(mix["outside"])
    engine = mix["engines"][rng.randrange(len(mix["engines"]))]
    return engine % keyword(rng) if "%s" in engine else engine


def address(rng):
    prefix = rng.choice(CHINA) if rng.random() < 0.85 else rng.choice(ABROAD)
    return "%s.%d.%d" % (prefix, rng.randrange(256), rng.randrange(1, 255))


def w3c_line(date, t, ip, stem, query, status, sent, received, taken, agent, ref):
    return "%s %s %s GET %s %s %d %d %d %d %s %s\n" % (
        date.isoformat(), t, ip, stem, query, status, sent, received, taken, agent, ref)


MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def combined_line(date, t, ip, stem, query, status, sent, received, taken, agent, ref):
    uri = stem if query == "-" else stem + "?" + query
    return '%s - - [%02d/%s/%04d:%s +0800] "GET %s HTTP/1.1" %d %d "%s" "%s"\n' % (
        ip, date.day, MONTHS[date.month - 1], date.year, t, uri, status, sent, ref, agent.replace("+", " "))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--days", type=int, default=5)
    ap.add_argument("--visitors", type=int, default=0,
                    help="addresses a day (classic, 5000) or in all (modern, 7000)")
    ap.add_argument("--lines-per-day", type=int, default=0)
    ap.add_argument("--format", choices=["w3c", "combined"], default="w3c")
    ap.add_argument("--seed", type=int, default=11)
    ap.add_argument("--mix", choices=["classic", "modern"], default="classic")
    # The analysis takes no day after tomorrow: a year of logs must end before it.
    ap.add_argument("--first-day", default=FIRST_DAY.strftime("%Y/%m/%d"),
                    help="the log's first day, YYYY/MM/DD")
    a = ap.parse_args()
    first_day = datetime.datetime.strptime(a.first_day, "%Y/%m/%d").date()
    modern = a.mix == "modern"
    if a.visitors <= 0:
        a.visitors = 7000 if modern else 5000
    if a.lines_per_day > 0:
        a.days = max(1, -(-a.lines // a.lines_per_day))
    line = w3c_line if a.format == "w3c" else combined_line
    rng = random.Random(a.seed)
    mix = MIXES[a.mix]
    page_list = pages(mix)
    cdf = zipf_cdf(len(page_list))
    if modern:
        # One pool of returning visitors for the whole log, each with a browser of today.
        pool = [address(rng) for _ in range(a.visitors)]
        pool_agents = rng.choices(MODERN_AGENTS, weights=MODERN_WEIGHTS, k=len(pool))
    per_day = a.lines // a.days
    with open(a.out, "wb") as f:
        if a.format == "w3c":
            f.write(b"#Software: Microsoft Internet Information Services 6.0\n#Version: 1.0\n")
            f.write(("#Date: %s 00:00:00\n" % first_day.isoformat()).encode())
            f.write(b"#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes "
                    b"time-taken cs(User-Agent) cs(Referer)\n")
        written = 0
        for day in range(a.days):
            date = first_day + datetime.timedelta(days=day)
            if modern:
                # Most of a day's visitors come back from the pool, in an order of its own.
                order = list(range(len(pool)))
                rng.shuffle(order)
                ips = [pool[k] for k in order]
                agents = [pool_agents[k] for k in order]
            else:
                ips = [address(rng) for _ in range(a.visitors)]
                agents = [rng.choice(AGENTS) for _ in ips]
            count = min(a.lines_per_day, a.lines - written) if a.lines_per_day > 0 else (
                per_day if day < a.days - 1 else a.lines - written)
            batch = []
            for i in range(count):
                second = i * 86400 // count
                t = "%02d:%02d:%02d" % (second // 3600, second // 60 % 60, second % 60)
                v = min(int(rng.paretovariate(1.2)) - 1, len(ips) - 1) if rng.random() < 0.3 else rng.randrange(len(ips))
                ip, agent = ips[v], agents[v]
                r = rng.random()
                status, query = 200, "-"
                if r < 0.03:
                    agent = rng.choice(CRAWLERS)
                    stem = page_list[rng.randrange(len(page_list))]
                elif r < 0.06:
                    stem, status = rng.choice(["/missing.htm", "/images/old.gif", "/favicon.ico"]), 404
                elif r < 0.065:
                    stem, status = "/products/p0001.aspx", 500
                elif r < 0.55:
                    stem = page_list[bisect.bisect(cdf, rng.random()) % len(page_list)]
                    if stem.endswith(".aspx"):
                        query = "id=%d" % rng.randrange(100)
                elif modern:
                    stem = rng.choice(["/assets/app.css", "/assets/app.js", "/assets/vendor.js", "/img/logo.svg",
                                       "/img/hero.webp", "/favicon.ico", "/img/p%d.webp" % rng.randrange(50)])
                else:
                    stem = rng.choice(["/css/site.css", "/js/menu.js", "/images/logo.gif", "/images/banner.jpg",
                                       "/news/images/p%d.jpg" % rng.randrange(50)])
                ref = referrer(rng, page_list, cdf, mix)
                batch.append(line(date, t, ip, stem, query, status, rng.randrange(200, 40000),
                                  rng.randrange(200, 900), rng.randrange(0, 500), agent, ref))
                if len(batch) >= 20000:
                    f.write("".join(batch).encode("utf-8"))
                    batch = []
            f.write("".join(batch).encode("utf-8"))
            written += count
    print("wrote", a.out, a.lines, "lines")


if __name__ == "__main__":
    main()
