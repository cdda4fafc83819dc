# Opens a desk .bkp file with nothing but Python's cryptography and zlib,
# prints its first customer, renames that customer and seals the result as a
# new file, so the desk's restore reads what an outside tool wrote.
# Usage: bkp_outside_tool.py ours.bkp theirs.bkp password
import json, os, struct, sys, zlib
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from cryptography.hazmat.primitives import hashes
ours, theirs, password = sys.argv[1], sys.argv[2], sys.argv[3].encode('utf-8')
def key(salt):
    return PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=210000).derive(password)
data = open(ours, 'rb').read()
assert data[:7] == b'SDBKP01' and data[7:8] == b'P'
salt, iv, sealed = data[8:24], data[24:36], data[36:]
plain = AESGCM(key(salt)).decrypt(iv, sealed, b'SDBKP01')
size = struct.unpack('>I', plain[:4])[0]
text = zlib.decompress(plain[4:])
assert len(text) == size
doc = json.loads(text)
print(doc['customers'][0]['name'])
doc['customers'][0]['name'] = 'Amina Otieno-Wanjiru'
body = json.dumps(doc, separators=(',', ':')).encode('utf-8')
packed = struct.pack('>I', len(body)) + zlib.compress(body, 9)
salt, iv = os.urandom(16), os.urandom(12)
open(theirs, 'wb').write(b'SDBKP01P' + salt + iv + AESGCM(key(salt)).encrypt(iv, packed, b'SDBKP01'))
