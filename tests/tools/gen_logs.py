#!/usr/bin/env python3
"""Writes the demonstration logs of site 0 and large logs for the read benchmark.

    gen_logs.py samples [--out data/sample]
        The four demonstration logs (W3C with "#Date:", Netscape "format=", IIS comma
        "in261102.log", combined), each over 2026/11/02 and 2026/11/03, from one seeded
        simulation of visitors, so every run writes the same bytes. The combined log is a
        dual-stack server's: it also carries the visits of a few IPv6 clients and of IPv4
        clients written as IPv4-mapped IPv6 addresses.
    gen_logs.py bench OUTDIR [--lines 1000000]
        One log per format with the given number of hit lines for build/bench/read_log.
"""
import argparse
import datetime
import itertools
import os
import random
import urllib.parse

DOMAIN = "www.kovra-demo.cn"
SITE = "http://" + DOMAIN
FIRST_DAY = datetime.date(2026, 11, 2)
SAMPLE_DAYS = 2


def ymd(day):
    d = FIRST_DAY + datetime.timedelta(days=day)
    return d.year, d.month, d.day
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

# Page views (extensions htm html asp aspx php jsp shtml) with the resources each pulls in.
PAGES = [
    ("/index.htm", "", ["/css/site.css", "/js/menu.js", "/images/logo.gif", "/images/banner.jpg"]),
    ("/news/index.htm", "", ["/css/site.css", "/images/logo.gif", "/news/images/pic1.jpg"]),
    ("/news/2026110201.htm", "", ["/css/site.css", "/news/images/pic2.jpg"]),
    ("/news/2026110301.htm", "", ["/css/site.css", "/news/images/pic3.jpg"]),
    ("/news/list.shtml", "page=2", ["/css/site.css"]),
    ("/products/index.htm", "", ["/css/site.css", "/js/menu.js", "/products/images/p100.png"]),
    ("/products/p100.aspx", "id=100", ["/css/site.css", "/products/images/p100.png"]),
    ("/products/p200.aspx", "id=200&color=red", ["/css/site.css", "/products/images/p200.png"]),
    ("/products/download/index.htm", "", ["/css/site.css", "/images/logo.gif"]),
    ("/products/download/setup.php", "ver=2", ["/css/site.css"]),
    ("/about.html", "", ["/css/site.css", "/images/logo.gif"]),
    ("/contact.jsp", "", ["/css/site.css", "/js/form.js"]),
    ("/search.asp", "key=kovra", ["/css/site.css"]),
]
DOWNLOAD = "/products/download/kovra-setup.zip"
MISSING = ["/news/2025old.htm", "/images/missing.gif", "/favicon.ico", "/products/p300.aspx"]
RESOURCE_BYTES = {".css": 4210, ".js": 8830, ".gif": 2216, ".jpg": 35120, ".png": 18240, ".zip": 1843200}


def pct(text, codec):
    return urllib.parse.quote(text.encode(codec), safe="")


SEARCH_REFERRERS = [
    "http://www.baidu.com/s?wd=" + pct("新闻中心", "utf-8") + "&ie=utf-8",
    "http://www.baidu.com/s?wd=" + pct("产品下载", "gbk"),
    "http://www.google.com/search?q=kovra+" + pct("演示网站", "utf-8") + "&hl=zh-CN",
    "http://www.google.com.hk/search?q=" + pct("网站分析", "utf-8"),
    "http://www.sogou.com/web?query=" + pct("网站分析", "gbk"),
    "http://www.sogou.com/web?query=" + pct("日志分析软件", "gbk") + "&ie=gbk",
]
OUTSIDE_REFERRERS = [
    "http://www.hao123.com/",
    "http://www.sina.com.cn/tech/index.shtml",
    "http://bbs.kovra-friends.cn/thread-42-1.html",
    "http://blog.example.com.cn/2026/11/kovra.html",
]
BROWSERS = [
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 6.1; rv:115.0) Gecko/20100101 Firefox/115.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 16_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148",
]
CRAWLERS = [
    ("123.125.71.12", "Baiduspider+(+http://www.baidu.com/search/spider.htm)"),
    ("123.125.71.45", "Baiduspider+(+http://www.baidu.com/search/spider.htm)"),
    ("13.107.21.200", "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"),
]
VISITOR_IPS = [
    "202.96.128.86", "202.96.134.133", "61.135.169.121", "61.135.157.156", "218.30.64.194",
    "218.30.108.38", "116.228.111.18", "116.228.55.7", "123.125.114.144", "202.96.209.5",
    "61.135.152.78", "8.8.8.8", "8.8.4.4", "13.107.6.152",
]
# Clients of the combined log only, simulated on a random generator of their own so the
# other logs stay as they are: IPv6 addresses of Chinese providers (one written in capitals,
# as some servers do) and IPv4 clients written as IPv4-mapped IPv6 addresses.
DUAL_STACK_IPS = [
    "240e:3a1:4c3:1::5", "2408:8456:3a10:22::1f", "2409:8a1e:6c30:a8e0::3", "2001:DA8:8000:6023::2",
    "::ffff:202.96.128.87", "::ffff:61.135.169.125",
]
# Where visits come from, in turn, so every referrer shows in the samples.
ENTRY_REFERRERS = None


def entry_referrers():
    order = []
    for i in range(max(len(SEARCH_REFERRERS), len(OUTSIDE_REFERRERS))):
        order += [SEARCH_REFERRERS[i % len(SEARCH_REFERRERS)], "-",
                  OUTSIDE_REFERRERS[i % len(OUTSIDE_REFERRERS)], "-"]
    return itertools.cycle(order)


QUOTED_AGENT = 'Mozilla/5.0 (compatible; "KovraCheck" 1.0)'


class Hit:
    def __init__(self, day, secs, ip, stem, query="", status=200, sent=0, referer="-",
                 agent="-", method="GET", cookie="-"):
        self.day, self.secs, self.ip, self.stem, self.query = day, secs, ip, stem, query
        self.status, self.sent, self.referer, self.agent = status, sent, referer, agent
        self.method, self.cookie = method, cookie
        self.received = 280 + len(stem) + len(query) + len(agent) // 2
        self.taken = 15 + (sent // 4000) + (secs % 7) * 16

    def hms(self, pad_hour=True):
        h, m, s = self.secs // 3600, self.secs // 60 % 60, self.secs % 60
        return ("%02d:%02d:%02d" if pad_hour else "%d:%02d:%02d") % (h, m, s)


def resource_bytes(path):
    return RESOURCE_BYTES.get(os.path.splitext(path)[1], 1024)


def simulate(rng):
    """The hits of both days in time order."""
    global ENTRY_REFERRERS
    ENTRY_REFERRERS = entry_referrers()
    hits = []
    for day in range(SAMPLE_DAYS):
        day_hits = []
        for ip in VISITOR_IPS:
            agent = rng.choice(BROWSERS)
            cookie = "ASPSESSIONID=%08X" % rng.randrange(1 << 32)
            for _ in range(rng.choice([1, 1, 2])):
                start = rng.randrange(7 * 3600, 23 * 3600)
                day_hits += visit(rng, day, start, ip, agent, cookie)
        for ip, agent in CRAWLERS:
            t = rng.randrange(1 * 3600, 6 * 3600)
            day_hits.append(Hit(day, t, ip, "/robots.txt", status=404, sent=1245, agent=agent))
            for _ in range(rng.randrange(5, 9)):
                t += rng.randrange(20, 400)
                stem, query, _ = rng.choice(PAGES)
                day_hits.append(Hit(day, t, ip, stem, query, sent=rng.randrange(6000, 24000), agent=agent))
        # The line with quotes: a query and an agent that carry double quotes.
        day_hits.append(Hit(day, 15 * 3600 + 1234 + day, "218.30.108.38", "/search.asp", 'key="kovra"',
                            sent=7311, referer=SITE + "/index.htm", agent=QUOTED_AGENT))
        # A server error.
        day_hits.append(Hit(day, 16 * 3600 + 77 + day * 9, "61.135.169.121", "/search.asp", "key=%27",
                            status=500, sent=612, referer=SITE + "/search.asp", agent=BROWSERS[0]))
        day_hits.sort(key=lambda h: (h.secs, h.ip))
        hits += day_hits
    return hits


def simulate_dual_stack(rng):
    """The visits of the dual-stack clients over both days, in time order."""
    hits = []
    for day in range(SAMPLE_DAYS):
        for ip in DUAL_STACK_IPS:
            agent = rng.choice(BROWSERS)
            cookie = "ASPSESSIONID=%08X" % rng.randrange(1 << 32)
            hits += visit(rng, day, rng.randrange(7 * 3600, 23 * 3600), ip, agent, cookie)
    hits.sort(key=lambda h: (h.day, h.secs, h.ip))
    return hits


def visit(rng, day, t, ip, agent, cookie):
    hits = []
    referer = next(ENTRY_REFERRERS)
    for _ in range(rng.randrange(1, 6)):
        stem, query, resources = rng.choice(PAGES)
        if rng.random() < 0.3:
            query = ""
        hits.append(Hit(day, t, ip, stem, query, sent=rng.randrange(5000, 30000), referer=referer,
                        agent=agent, cookie=cookie))
        page_url = SITE + stem
        for res in resources:
            if rng.random() < 0.45:
                continue
            cached = rng.random() < 0.25
            hits.append(Hit(day, t + rng.randrange(0, 3), ip, res, status=304 if cached else 200,
                            sent=0 if cached else resource_bytes(res), referer=page_url, agent=agent,
                            cookie=cookie))
        if rng.random() < 0.08:
            hits.append(Hit(day, t + 1, ip, rng.choice(MISSING), status=404, sent=1245,
                            referer=page_url, agent=agent, cookie=cookie))
        if stem.startswith("/products/download/") and rng.random() < 0.5:
            hits.append(Hit(day, t + 5, ip, DOWNLOAD, sent=resource_bytes(DOWNLOAD),
                            referer=page_url, agent=agent, cookie=cookie))
        referer = page_url
        t += rng.randrange(8, 240)
    # A long pause starts a new visit of the same visitor.
    if rng.random() < 0.2 and t < 22 * 3600:
        stem, query, _ = rng.choice(PAGES)
        hits.append(Hit(day, t + 2400, ip, stem, query, sent=rng.randrange(5000, 30000),
                        agent=agent, cookie=cookie))
    return [h for h in hits if h.secs < 24 * 3600]


# --- W3C extended -------------------------------------------------------------------------

W3C_FIELDS_1 = "time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes time-taken cs(User-Agent) cs(Referer)"
W3C_FIELDS_2 = "date time s-sitename c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes time-taken cs(User-Agent) cs(Cookie) cs(Referer)"


def w3c_header(day, fields, clock="00:00:00"):
    y, m, d = ymd(day)
    return ("#Software: Microsoft Internet Information Services 6.0\r\n#Version: 1.0\r\n"
            "#Date: %04d-%02d-%02d %s\r\n#Fields: %s\r\n" % (y, m, d, clock, fields))


def w3c_line(h, with_date):
    y, m, d = ymd(h.day)
    plus = lambda s: s.replace(" ", "+")
    values = [h.hms(), h.ip, h.method, h.stem, h.query or "-", str(h.status), str(h.sent),
              str(h.received), str(h.taken), plus(h.agent)]
    if with_date:
        values = ["%04d-%02d-%02d" % (y, m, d)] + values[:1] + ["W3SVC1"] + values[1:] + [plus(h.cookie)]
    values.append(h.referer)
    return " ".join(values) + "\r\n"


def write_w3c(hits):
    # Day one has no date column: its day comes from "#Date:". The server restarts before
    # day two and writes a new header block with another field list.
    out = [w3c_header(0, W3C_FIELDS_1)]
    day = 0
    for h in hits:
        if h.day != day:
            day = h.day
            out.append(w3c_header(day, W3C_FIELDS_2, "00:00:01"))
        out.append(w3c_line(h, day > 0))
    return "".join(out)


# --- Netscape ------------------------------------------------------------------------------

NETSCAPE_FORMAT = ('format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] '
                   '"%Req->reqpb.clf-request%" %Req->srvhdrs.clf-status% '
                   '%Req->srvhdrs.content-length% "%Req->headers.referer%" '
                   '"%Req->headers.user-agent%"\n')


def clf_date(h):
    y, m, d = ymd(h.day)
    return "[%02d/%s/%04d:%s +0800]" % (d, MONTHS[m - 1], y, h.hms())


def quoted(text):
    return '"' + text.replace('"', '\\"') + '"'


def clf_request(h):
    uri = h.stem + ("?" + h.query if h.query else "")
    return quoted("%s %s HTTP/1.1" % (h.method, uri))


def write_netscape(hits):
    # The server restarts before day two and writes its format line again.
    out = [NETSCAPE_FORMAT]
    day = 0
    for h in hits:
        if h.day != day:
            day = h.day
            out.append(NETSCAPE_FORMAT)
        out.append("%s - - %s %s %d %d %s %s\n" % (h.ip, clf_date(h), clf_request(h), h.status,
                                                   h.sent, quoted(h.referer), quoted(h.agent)))
    return "".join(out)


# --- IIS comma-separated -------------------------------------------------------------------

def iis_line(h):
    y, m, d = ymd(h.day)
    return "%s, -, %d/%d/%04d, %s, W3SVC1, KOVRA01, 10.0.0.5, %d, %d, %d, %d, 0, %s, %s, %s,\r\n" % (
        h.ip, m, d, y, h.hms(pad_hour=False), h.taken, h.received, h.sent, h.status, h.method,
        h.stem, h.query or "-")


def write_iis(hits):
    return "".join(iis_line(h) for h in hits)


# --- Combined ------------------------------------------------------------------------------

def combined_line(h):
    sent = "-" if h.sent == 0 else str(h.sent)
    return "%s - - %s %s %d %s %s %s\n" % (h.ip, clf_date(h), clf_request(h), h.status, sent,
                                          quoted(h.referer), quoted(h.agent))


def write_combined(hits):
    return "".join(combined_line(h) for h in hits)


WRITERS = [
    ("ex261102.log", write_w3c),
    ("ns261102.log", write_netscape),
    ("in261102.log", write_iis),
    ("access261102.log", write_combined),
]


def write_file(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


def samples(out):
    os.makedirs(out, exist_ok=True)
    hits = simulate(random.Random(20261102))
    # Merged by time after the others' hits of the same second, which keep their order.
    dual_stack = sorted(hits + simulate_dual_stack(random.Random(20261103)), key=lambda h: (h.day, h.secs))
    for name, writer in WRITERS:
        write_file(os.path.join(out, name), writer(dual_stack if writer is write_combined else hits))
        print("wrote", os.path.join(out, name))


def bench(out, lines):
    """Logs of `lines` hits each, over consecutive days, from a pool of simulated hits."""
    os.makedirs(out, exist_ok=True)
    pool = simulate(random.Random(7))
    per_day = 200000
    names = {"ex261102.log": "bench_w3c.log", "ns261102.log": "bench_netscape.log",
             "in261102.log": "in261101.log", "access261102.log": "bench_combined.log"}
    for name, writer in WRITERS:
        path = os.path.join(out, names[name])
        with open(path, "wb") as f:
            if writer is write_w3c:
                f.write(w3c_header(0, W3C_FIELDS_2).encode())
            elif writer is write_netscape:
                f.write(NETSCAPE_FORMAT.encode())
            line_of = {write_w3c: lambda h: w3c_line(h, True), write_netscape: None,
                       write_iis: iis_line, write_combined: combined_line}[writer]
            batch = []
            for i in range(lines):
                src = pool[i % len(pool)]
                h = Hit(i // per_day, (i % per_day) * 86400 // per_day, src.ip, src.stem, src.query,
                        src.status, src.sent, src.referer, src.agent, src.method, src.cookie)
                if line_of is None:
                    text = "%s - - %s %s %d %d %s %s\n" % (h.ip, clf_date(h), clf_request(h), h.status,
                                                          h.sent, quoted(h.referer), quoted(h.agent))
                else:
                    text = line_of(h)
                batch.append(text)
                if len(batch) == 10000:
                    f.write("".join(batch).encode("utf-8"))
                    batch = []
            f.write("".join(batch).encode("utf-8"))
        print("wrote", path, lines, "lines")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    s = sub.add_parser("samples")
    s.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..", "data", "sample"))
    b = sub.add_parser("bench")
    b.add_argument("out")
    b.add_argument("--lines", type=int, default=1000000)
    args = parser.parse_args()
    if args.what == "samples":
        samples(os.path.normpath(args.out))
    else:
        bench(args.out, args.lines)


if __name__ == "__main__":
    main()
