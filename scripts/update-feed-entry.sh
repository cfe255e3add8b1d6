#!/usr/bin/env bash
# Prints the update-feed entry for a release installer, signed with the
# release key's private half (an Ed25519 PEM file kept outside the repository):
#   scripts/update-feed-entry.sh KEY.pem VERSION URL FILE
set -euo pipefail
if (($# != 4)); then
  echo "usage: $0 KEY.pem VERSION URL FILE" >&2
  exit 2
fi
key=$1 version=$2 url=$3 file=$4
length=$(stat -c %s "$file")
sha=$(sha256sum "$file" | cut -d' ' -f1)
signature=$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$file" | base64 -w0)
printf '{"version": "%s", "url": "%s", "length": %s, "sha256": "%s", "signature": "%s"}\n' \
  "$version" "$url" "$length" "$sha" "$signature"
