// Derives ipranges.txt.gz from data/ip2region.db of the npm package ip2region 2.3.0.
// Usage: node regen.js <ip2region.db> <ipranges.txt.gz>   (regen.sh fetches the package)
//
// The source is a table of contiguous ranges over all of IPv4 with the text
// "country|region|province|city|ISP" ("0" for unknown). Chinese ranges keep province,
// city and ISP; elsewhere only the country is kept, so adjacent ranges of one country merge.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const CHINA = '中国';
const PRIVATE = '内网IP';
const SOURCE_DATE = '2022-05-25';  // release of ip2region 2.3.0

function placeOf(text) {
  const f = text.split('|').map((x) => (x === '0' ? '' : x));
  let [country, , province, city, isp] = f;
  if (country === '' && city === PRIVATE) return [PRIVATE];
  if (country !== CHINA) return [country];
  // A region report needs a name: an unknown city is named by its province, an
  // unknown province by the country.
  if (province === '') province = CHINA;
  if (city === '') city = province;
  return [country, province, city, isp || ''];
}

function dotted(n) {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join('.');
}

function main() {
  const [dbPath, outPath] = process.argv.slice(2);
  if (!dbPath || !outPath) {
    console.error('usage: node regen.js <ip2region.db> <ipranges.txt.gz>');
    process.exit(2);
  }
  const db = fs.readFileSync(dbPath);
  const first = db.readUInt32LE(0);
  const last = db.readUInt32LE(4);
  const lines = [
    '# IPv4 ranges for ip.dbf, derived from ip2region 2.3.0 (MIT licence, see LICENSE).',
    '# start<TAB>country<TAB>province<TAB>city<TAB>isp; a range ends where the next begins.',
    '#date ' + SOURCE_DATE,
  ];
  let previous = null;
  let expectStart = 0;
  for (let p = first; p <= last; p += 12) {
    const start = db.readUInt32LE(p);
    const end = db.readUInt32LE(p + 4);
    const ptr = db.readUInt32LE(p + 8);
    const offset = ptr & 0xffffff;
    const length = ptr >>> 24;
    if (start !== expectStart) throw new Error('gap or overlap before ' + dotted(start));
    expectStart = end + 1;
    const text = db.toString('utf8', offset + 4, offset + length);
    const place = placeOf(text).join('\t').replace(/\t+$/, '');
    if (place !== previous) lines.push(dotted(start) + '\t' + place);
    previous = place;
  }
  if (expectStart !== 0x100000000) throw new Error('the ranges do not reach 255.255.255.255');
  fs.writeFileSync(outPath, zlib.gzipSync(lines.join('\n') + '\n', { level: 9 }));
  console.log(`${lines.length - 3} ranges written to ${outPath}`);
}

main();
