#!/usr/bin/python3
"""Independent reference of the community signature, and a generator of test messages.

Usage: signature_reference.py DIR [COUNT]
Writes COUNT generated messages (each once with LF and once with CR LF line ends) into DIR
and prints one line per message file: its name, a space, the signature in hexadecimal.

The signature: 64 one-byte counters; every word is hashed (first 8 characters, low byte of
each) into a ring of the last five word hashes, and six triples of ring values are hashed
into counter indexes. Words come from the decoded subject, the plain-text parts and the
HTML parts (visible text split by the analysis word rules, plus the words of link, image
and form addresses resolved against the base address). Only the message layouts that the
generator writes need to be understood here.
"""
import base64
import email
import email.policy
import html.parser
import os
import quopri
import random
import re
import sys

# --- hash and counters -------------------------------------------------------------------

MASK = 0xFFFFFFFF


class Hash:
    def __init__(self):
        self.reset()

    def reset(self):
        self.w0 = 0x12a3fe2d
        self.w1 = 0x37abe8f9

    def byte(self, b):
        self.w0, self.w1 = (self.w1 + (self.w0 ^ ((b * 71523) & MASK))) & MASK, self.w0

    def word16(self, w):
        self.byte(w & 0xFF)
        self.byte((w >> 8) & 0xFF)


class Signature:
    def __init__(self):
        self.counters = [0] * 64
        self.ring = [0] * 5
        self.pos = 0

    def add(self, word):
        h = Hash()
        for ch in word[:8]:
            h.byte(ord(ch) & 0xFF)
        self.pos = (self.pos + 1) % 5
        self.ring[self.pos] = h.w0 & 0xFFFF
        r = [self.ring[(self.pos - k) % 5] for k in range(5)]
        for a, b, c in ((0, 1, 4), (0, 2, 4), (0, 3, 4), (1, 2, 4), (1, 3, 4), (2, 3, 4)):
            h.reset()
            for v in (r[a], r[b], r[c]):
                h.word16(v)
            i = h.w0 & 63
            self.counters[i] = (self.counters[i] + 1) & 0xFF

    def hex(self):
        return ''.join('%02x' % c for c in self.counters)


# --- word splitting ----------------------------------------------------------------------

def signature_words(text):
    """Letter runs (ASCII letters, apostrophe, U+0080..U+1FFF); CJK/Hangul one by one."""
    words = []
    run = []
    for ch in text:
        o = ord(ch)
        if ('a' <= ch <= 'z') or ('A' <= ch <= 'Z') or ch == "'" or 0x80 <= o <= 0x1FFF:
            run.append(ch)
            continue
        if run:
            words.append(''.join(run))
            run = []
        if 0x2E80 <= o <= 0xD7FF:
            words.append(ch)
    if run:
        words.append(''.join(run))
    return words


def is_analysis_word_char(ch):
    o = ord(ch)
    return ch.isascii() and (ch.isalnum() or ch == '$') or (o >= 0x80 and o != 0xA0)


def analysis_words(text):
    """The analysis splitter: lower-cased ASCII words with digits, '$' and inner apostrophes;
    every character above U+007F ends a word; digit-only words are dropped."""
    words = []
    i, n = 0, len(text)
    while i < n:
        while i < n and not is_analysis_word_char(text[i]):
            i += 1
        if i >= n:
            break
        word, letter = [], False
        while i < n:
            ch = text[i]
            i += 1
            if ('a' <= ch <= 'z') or ch == '$':
                word.append(ch)
                letter = True
            elif ch == "'" and i < n and is_analysis_word_char(text[i]):
                word.append(ch)
                letter = True
            elif 'A' <= ch <= 'Z':
                word.append(ch.lower())
                letter = True
            elif '0' <= ch <= '9':
                word.append(ch)
            else:
                break
        if letter:
            words.append(''.join(word))
    return words


# --- links -------------------------------------------------------------------------------

class Url:
    """Hierarchical link: split, resolved against a base, dot segments removed, rewritten."""

    def __init__(self, text=''):
        text = text.replace('\r', '').replace('\n', '')
        self.scheme = ''
        rest = text
        for i, ch in enumerate(text):
            if ch == ':':
                self.scheme = text[:i].lower() if i > 0 else ''
                rest = text[i + 1:]
                break
            if not (ch.isascii() and (ch.isalnum() or ch in '+-.')):
                break
        else:
            rest = text
        self.user = self.password = self.host = ''
        self.segments = []
        self.file = self.params = self.query = self.fragment = ''
        if rest.startswith('//'):
            m = re.search(r'[/?#]', rest[2:])
            if m:
                authority = rest[2:2 + m.start()]
                tail = rest[2 + m.start():]
                f = tail.find('#')
                if f >= 0:
                    self.fragment, path = tail[f:], tail[:f]
                else:
                    path = tail
                if not path.startswith('/'):
                    path = '/' + path
            else:
                authority, path = rest[2:], ''
            if '@' in authority:
                info, self.host = authority.split('@', 1)
                if ':' in info:
                    self.user, self.password = info.split(':', 1)
                else:
                    self.user = info
            else:
                self.host = authority
        else:
            f = rest.find('#')
            path = rest if f < 0 else rest[:f]
            if f >= 0:
                self.fragment = rest[f:]
        q = path.find('?')
        if q >= 0:
            self.query, path = path[q:], path[:q]
        s = path.rfind('/')
        if s >= 0:
            self.file = path[s + 1:]
            self.segments = path[:s].split('/')
        else:
            self.file = path
        p = self.file.find(';')
        if p >= 0:
            self.params, self.file = self.file[p:], self.file[:p]

    def canonicalize(self):
        seg = self.segments
        i = 0
        while i < len(seg):
            s = seg[i]
            if s == '.' or (s == '' and i > 0):
                del seg[i]
            elif s not in ('', '..') and i + 1 < len(seg) and seg[i + 1] == '..':
                del seg[i:i + 2]
                if i > 0:
                    i -= 1
            else:
                i += 1
        if self.file == '..' and seg and seg[-1] not in ('..', ''):
            seg.pop()
            self.file = ''
        if self.file == '.':
            self.file = ''

    def expand(self, base):
        if self.scheme == '':
            self.scheme = base.scheme
            if self.host == '':
                self.host, self.user, self.password = base.host, base.user, base.password
                own_segments = bool(self.segments)
                if not self.segments or self.segments[0] != '':
                    if not base.segments and self.host == '':
                        self.segments = [''] + self.segments
                    else:
                        self.segments = list(base.segments) + self.segments
                if not own_segments and self.file == '':
                    self.file = base.file
                    if self.params == '':
                        self.params = base.params
                        if self.query == '':
                            self.query = base.query
        self.canonicalize()

    def rewrite(self):
        out = ''
        if self.host:
            out = '//' + self.user
            if self.password:
                out += ':' + self.password
            if self.user:
                out += '@'
            out += self.host
            if not (self.segments and self.segments[0] == '') and (self.file or self.params):
                out += '/'
        for s in self.segments:
            out += s + '/'
        out += self.file + self.params + self.query + self.fragment
        return (self.scheme + ':' + out) if self.scheme else out


# --- HTML --------------------------------------------------------------------------------

BREAKING_TAGS = set('''applet blockquote body br button caption center dd dir div dl dt embed
fieldset form frame frameset h1 h2 h3 h4 h5 h6 head hr html iframe ilayer img input layer legend
li map marquee menu object ol optgroup option p plaintext pre q select spacer table tbody td
textarea tfoot th thead title tr ul xmp'''.split())

ADDRESS_ATTRIBUTES = {
    ('img', 'src'), ('img', 'lowsrc'), ('img', 'usemap'),
    ('input', 'src'), ('input', 'lowsrc'), ('input', 'usemap'),
    ('a', 'href'), ('area', 'href'), ('form', 'action'),
}
for _tag in ('body', 'table', 'td', 'th', 'tr', 'ilayer', 'layer'):
    ADDRESS_ATTRIBUTES.add((_tag, 'background'))


class HtmlWords(html.parser.HTMLParser):
    def __init__(self, sink):
        super().__init__(convert_charrefs=True)
        self.sink = sink
        self.buffer = ''
        self.base = Url('')
        self.raw = None

    def flush(self):
        for w in analysis_words(self.buffer):
            self.sink.add(w)
        self.buffer = ''

    def handle_starttag(self, tag, attrs):
        if tag in BREAKING_TAGS:
            self.flush()
        for name, value in attrs:
            if value is None:
                continue
            if tag == 'base' and name == 'href':
                self.base = Url(value)
            if (tag, name) in ADDRESS_ATTRIBUTES:
                u = Url(value)
                u.expand(self.base)
                for w in signature_words(u.rewrite()):
                    self.sink.add(w)
        if tag in ('script', 'style'):
            self.raw = tag

    def handle_endtag(self, tag):
        if tag == self.raw:
            self.raw = None
        if tag in BREAKING_TAGS:
            self.flush()

    def handle_data(self, data):
        if self.raw is None:
            self.buffer += data

    def finish(self):
        self.close()
        self.flush()


# --- messages ----------------------------------------------------------------------------

ENCODED_WORD = re.compile(r'=\?([^?]+)\?([bBqQ])\?([^?]*)\?=')


def decode_subject(raw):
    def one(m):
        charset, kind, text = m.group(1), m.group(2).upper(), m.group(3)
        if kind == 'B':
            data = base64.b64decode(text)
        else:
            data = quopri.decodestring(text.replace('_', ' ').encode('ascii'), header=True)
        return data.decode(charset)
    return ENCODED_WORD.sub(one, raw)


def header_fields(data):
    """(name, unfolded raw value) of the header block, in order."""
    fields = []
    for line in data.replace(b'\r\n', b'\n').split(b'\n'):
        if line == b'':
            break
        text = line.decode('latin-1')
        if text[:1] in (' ', '\t') and fields:
            fields[-1][1] += text
        elif ':' in text:
            name, value = text.split(':', 1)
            fields.append([name.strip().lower(), value.strip()])
    return fields


def part_text(part):
    payload = part.get_payload(decode=True) or b''
    charset = part.get_content_charset() or 'latin-1'
    return payload.decode(charset)


def walk(part, sig):
    ctype = part.get_content_type()
    if part.is_multipart():
        children = part.get_payload()
        if ctype == 'multipart/alternative':
            chosen = [c for c in children if c.get_content_type() == 'text/html' and not is_attachment(c)]
            if not chosen:
                chosen = children
            for c in chosen:
                walk(c, sig)
        else:
            for c in children:
                walk(c, sig)
        return
    if is_attachment(part):
        return
    if ctype == 'text/plain':
        for w in signature_words(part_text(part)):
            sig.add(w)
    elif ctype == 'text/html':
        h = HtmlWords(sig)
        h.feed(part_text(part))
        h.finish()


def is_attachment(part):
    return (part.get('Content-Disposition') or '').strip().lower().startswith('attachment')


def signature_of(data):
    sig = Signature()
    fields = header_fields(data)
    for name, value in fields:
        if name == 'subject':
            for w in signature_words(decode_subject(value)):
                sig.add(w)
            break
    if not any(name == 'mime-version' for name, _ in fields):
        body = data.replace(b'\r\n', b'\n').split(b'\n\n', 1)
        text = body[1].decode('latin-1') if len(body) > 1 else ''
        for w in signature_words(text):
            sig.add(w)
        return sig.hex()
    walk(email.message_from_bytes(data, policy=email.policy.compat32), sig)
    return sig.hex()


# --- generator ---------------------------------------------------------------------------

VOCABULARY = [
    'Hello', 'hello', 'free', 'OFFER', 'money', "don't", "it's", "dogs'", 'rock\'n\'roll',
    'mp3', '$100', '100', 'A$AP', 'international', 'congratulations', 'unsubscribe',
    'caf\u00e9', '\u00fcber', 'na\u00efve', 'stra\u00dfe', 'Viagra', 'v1agra', 'meeting',
    'tomorrow', 'project', 'report', 'x', 'I', 'a', 'the', 'and', 'of', '2004-05-06',
    'e-mail', 'click', 'here', 'now!', 'limited', 'time', 'spam', 'mer',
]
WIDE_VOCABULARY = ['\u4e2d\u6587\u5b57', '\ud55c\uad6d\uc5b4', '\u0440\u0443\u0441\u0441\u043a\u0438\u0439',
                   '\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac', '\u20ac5']
PUNCT = [' ', ' ', ' ', ', ', '. ', '\n', ' - ', '  ', '\t', '; ', '!\n']


def text_words(rng, count, wide, ascii_only=False):
    vocab = VOCABULARY + (WIDE_VOCABULARY if wide else [])
    if ascii_only:
        vocab = [w for w in vocab if w.isascii()]
    out = []
    for _ in range(count):
        out.append(rng.choice(vocab))
        out.append(rng.choice(PUNCT))
    return ''.join(out).strip() + '\n'


def wrap(text, width=70):
    lines = []
    for line in text.split('\n'):
        while len(line) > width:
            cut = line.rfind(' ', 0, width)
            if cut <= 0:
                cut = width
            lines.append(line[:cut])
            line = line[cut:].lstrip(' ')
        lines.append(line)
    return '\n'.join(lines)


def html_body(rng):
    pieces = ['<html><head><title>', text_words(rng, 3, False).strip(), '</title></head><body>']
    if rng.random() < 0.5:
        pieces.append('<base href="http://base.Example.org/dir/sub/page.html?q=1">')
    for _ in range(rng.randint(2, 8)):
        kind = rng.randint(0, 9)
        words = text_words(rng, rng.randint(1, 8), True).strip()
        if kind == 0:
            pieces.append('<p>%s</p>' % words)
        elif kind == 1:
            pieces.append('spam<b>mer</b> %s' % words)
        elif kind == 2:
            link = rng.choice(['http://www.Shop-Now.com/Buy/Cheap.html?id=42&amp;ref=mail',
                               'offers/today.html', '/top/level', 'HTTP://User:Pass@Host.example.com:8080/a/./b/../c;p=1?x#frag',
                               'mailto:someone@example.com?subject=remove', '../up/one', '?only=query'])
            pieces.append('<a href="%s">%s</a>' % (link, words))
        elif kind == 3:
            pieces.append('<img src="%s" alt="x">' % rng.choice(['http://img.example.net/pic/Banner.gif',
                                                               'images/logo.png', 'cid:part1.abc']))
        elif kind == 4:
            pieces.append('<div>%s<br>%s</div>' % (words, words))
        elif kind == 5:
            pieces.append('%s<!-- hidden comment words -->tail' % words)
        elif kind == 6:
            pieces.append('<script>var hidden = "script words";</script>%s' % words)
        elif kind == 7:
            pieces.append('<table background="bg/Paper.jpg"><tr><td>%s</td><td>%s</td></tr></table>' % (words, words))
        elif kind == 8:
            pieces.append('<form action="http://collect.example.com/cgi-bin/Go"><input type="text" name="q"></form>')
        else:
            pieces.append('<font size="2">%s &amp; caf&eacute; &lt;tag&gt;</font>' % words)
    pieces.append('</body></html>')
    return wrap(''.join(pieces)) + '\n'


def encode_body(text, charset, encoding):
    data = text.encode(charset)
    if encoding == 'base64':
        return base64.encodebytes(data).decode('ascii')
    if encoding == 'quoted-printable':
        return quopri.encodestring(data).decode('ascii')
    return data.decode(charset)


def subject(rng):
    s = text_words(rng, rng.randint(0, 5), False, True).replace('\n', ' ').strip()
    choice = rng.randint(0, 3)
    if choice == 1:
        s += ' =?utf-8?B?%s?= end' % base64.b64encode('Gr\u00fc\u00dfe aus K\u00f6ln'.encode()).decode()
    elif choice == 2:
        s = 'Re: =?iso-8859-1?Q?Caf=E9_au_lait?= ' + s
    return s


def leaf(rng, subtype, text, attachment=False):
    charset = rng.choice(['utf-8', 'iso-8859-1']) if subtype == 'plain' else 'utf-8'
    if charset == 'iso-8859-1':
        text = text.encode('latin-1', 'replace').decode('latin-1')
    encoding = rng.choice(['7bit', 'quoted-printable', 'base64'])
    if encoding == '7bit':
        encoding = 'quoted-printable' if any(ord(c) > 127 for c in text) else '7bit'
    head = 'Content-Type: text/%s; charset="%s"\nContent-Transfer-Encoding: %s\n' % (subtype, charset, encoding)
    if attachment:
        head += 'Content-Disposition: attachment; filename="a.txt"\n'
    return head + '\n' + encode_body(text, charset, encoding)


def message(rng, index):
    headers = 'From: Sender %d <sender%d@example.com>\nTo: you@example.org\n' % (index, index)
    if rng.random() < 0.9:
        headers += 'Subject: %s\n' % subject(rng)
    kind = index % 5
    if kind == 0:
        body = wrap(text_words(rng, rng.randint(0, 60), False).encode('latin-1', 'replace').decode('latin-1'))
        return headers + '\n' + body
    headers += 'MIME-Version: 1.0\n'
    if kind == 1:
        return headers + leaf(rng, 'plain', wrap(text_words(rng, rng.randint(1, 80), True)))
    if kind == 2:
        return headers + leaf(rng, 'html', html_body(rng))
    b = 'b-%d-boundary' % index
    parts = [leaf(rng, 'plain', wrap(text_words(rng, 20, True))), leaf(rng, 'html', html_body(rng))]
    if kind == 3:
        body = 'Content-Type: multipart/alternative; boundary="%s"\n\npreamble\n' % b
        for p in parts:
            body += '--%s\n%s\n' % (b, p)
        return headers + body + '--%s--\n' % b
    inner = 'Content-Type: multipart/alternative; boundary="%s-in"\n\n' % b
    for p in parts:
        inner += '--%s-in\n%s\n' % (b, p)
    inner += '--%s-in--\n' % b
    outer = [inner, leaf(rng, 'plain', wrap(text_words(rng, 10, True)), attachment=True),
             leaf(rng, 'plain', wrap(text_words(rng, 15, True)))]
    body = 'Content-Type: multipart/mixed; boundary="%s"\n\n' % b
    for p in outer:
        body += '--%s\n%s\n' % (b, p)
    return headers + body + '--%s--\n' % b


def main():
    directory = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rng = random.Random(20261210)
    for i in range(count):
        text = message(rng, i)
        lf = text.encode('utf-8')
        for name, data in (('msg-%03d-lf.eml' % i, lf), ('msg-%03d-crlf.eml' % i, lf.replace(b'\n', b'\r\n'))):
            with open(os.path.join(directory, name), 'wb') as f:
                f.write(data)
            print(name, signature_of(data))


if __name__ == '__main__':
    main()
