#!/usr/bin/env bash
# Makes a throwaway certificate authority and a code-signing certificate
# issued by it, for the signing tests (scripts/test-package.sh):
#
#   scripts/test-cert.sh DIR
#
# DIR/ca.pem        the authority's certificate (osslsigncode verify -CAfile)
# DIR/sign.p12      the code-signing key with its certificate and the
#                   authority's, protected by a password
# DIR/password      that password, a random one, readable by its owner only
#
# The keys live as long as DIR; the certificates for two days.
set -euo pipefail
dir=${1:?"Usage: $0 FOLDER"}
mkdir -p "$dir"
cd "$dir"
umask 077
openssl rand -hex 24 >password
openssl req -x509 -newkey rsa:3072 -noenc -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=VORANT test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -noenc -keyout sign.key -out sign.csr \
  -subj "/O=VORANT-utvecklarna/CN=VORANT-utvecklarna (test)" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" "subjectKeyIdentifier=hash" \
  "authorityKeyIdentifier=keyid" >sign.ext
openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile sign.ext -out sign.pem 2>/dev/null
# The password from its file, never on a command line.
openssl pkcs12 -export -inkey sign.key -in sign.pem -certfile ca.pem -name "VORANT test" \
  -passout file:password -out sign.p12
rm -f ca.key sign.key sign.csr sign.ext ca.srl
