#!/bin/sh
# Test certificates, made at test time (no key is kept in the sources):
#   ca.pem            the test CA, trusted only by the test processes
#   server.pem/.key   signed by the CA for localhost and 127.0.0.1
#   other.pem/.key    signed by the CA for another name
#   self.pem/.key     self-signed for localhost and 127.0.0.1
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
days=30
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days $days -subj "/CN=Tarvel Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
sign() { # name subject-alt-names common-name
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$3" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" -days $days \
    -extfile "$1.ext" 2>/dev/null
}
sign server "DNS:localhost,IP:127.0.0.1" localhost
sign other "DNS:other.invalid" other.invalid
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days $days -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
rm -f ./*.csr ./*.ext ca.srl
