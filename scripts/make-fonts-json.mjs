#!/usr/bin/env node
// Writes Resources/fonts.json, the web-font catalogue shipped with the
// program, in the compact form the font store reads: one object per family
// with "f" (family), "c" (category as the metadata service names it) and "v"
// (variants: weight digits, "i" for italic).
//
// Source: the npm package google-font-metadata (MIT), whose
// data/api-response.json is the public web-font family list.
//   npm pack google-font-metadata && tar xzf google-font-metadata-*.tgz
//   node scripts/make-fonts-json.mjs package/data/api-response.json Resources/fonts.json
import { readFileSync, writeFileSync } from "node:fs";

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error("usage: make-fonts-json.mjs <api-response.json> <fonts.json>");
  process.exit(2);
}

const categories = {
  "sans-serif": "Sans Serif",
  serif: "Serif",
  display: "Display",
  handwriting: "Handwriting",
  monospace: "Monospace",
};

function variant(name) {
  if (name === "regular") return "400";
  if (name === "italic") return "400i";
  const m = /^(\d+)(italic)?$/.exec(name);
  if (!m) throw new Error(`unknown variant ${name}`);
  return m[1] + (m[2] ? "i" : "");
}

const families = JSON.parse(readFileSync(input, "utf8"));
const catalog = families.map((f) => ({
  f: f.family,
  c: categories[f.category] ?? "",
  v: f.variants.map(variant),
}));
// One family per line keeps the file diffable.
writeFileSync(output, "[\n" + catalog.map((e) => JSON.stringify(e)).join(",\n") + "\n]\n");
console.log(`${catalog.length} families written to ${output}`);
