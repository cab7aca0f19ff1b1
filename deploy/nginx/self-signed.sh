#!/usr/bin/env bash
# Makes a self-signed certificate and its key for trying deploy/nginx/ov-webcam.conf on this
# machine or a home network: browsers warn about it, since nobody vouches for it.
#
#   deploy/nginx/self-signed.sh FOLDER [NAME...]
#
# Writes FOLDER/ov-webcam.crt and FOLDER/ov-webcam.key (readable by the owner alone), valid for
# a year for the names given (default: localhost, 127.0.0.1, ::1 and this machine's name).
set -euo pipefail

folder=${1:?usage: self-signed.sh FOLDER [NAME...]}
shift
names=("$@")
((${#names[@]})) || names=(localhost 127.0.0.1 ::1 "$(hostname)")

san=''
for name in "${names[@]}"; do
    if [[ $name =~ ^[0-9.]+$ || $name == *:* ]]; then
        san+="${san:+,}IP:$name"
    else
        san+="${san:+,}DNS:$name"
    fi
done

mkdir -p "$folder"
umask 077
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 365 \
    -subj "/CN=${names[0]}" -addext "subjectAltName=$san" \
    -keyout "$folder/ov-webcam.key" -out "$folder/ov-webcam.crt" 2>/dev/null
chmod 644 "$folder/ov-webcam.crt"
echo "$folder/ov-webcam.crt"
