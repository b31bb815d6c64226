#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ from the tests' fixtures (their data files and
the formula, Pascal and RTF texts their case tables hold) and the dictionaries in
dict/<target>.dict from the words the readers know. Run it again after the fixtures or the
readers change; the files it writes are committed.
"""

import hashlib
import json
import pathlib
import re
import shutil
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent
TESTS = TOP / "tests"
CORPUS = HERE / "corpus"
DICTS = HERE / "dict"

# At most this many texts taken from the sources of one target's tests.
MAX_TEXTS = 300


def literals(path):
    """The string literals of a C++ source, adjacent ones joined, C escapes undone."""
    source = path.read_text(encoding="utf-8")
    token = re.compile(r'R"([^(]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)
    texts = []
    last_end = None
    for match in token.finditer(source):
        if match.group(2) is not None:
            text = match.group(2)
        else:
            text = match.group(3).encode("latin-1", "backslashreplace").decode("unicode_escape")
        if last_end is not None and not source[last_end:match.start()].strip():
            texts[-1] += text
        else:
            texts.append(text)
        last_end = match.end()
    return [t for t in texts if t]


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


def write_texts(target, texts, prefix=b""):
    seen = set()
    for text in texts:
        data = prefix + text.encode("utf-8")
        if data in seen:
            continue
        seen.add(data)
        if len(seen) > MAX_TEXTS:
            break
        write(target, "t-" + hashlib.sha1(data).hexdigest()[:12], data)


def copy(target, *paths):
    for path in paths:
        write(target, path.name, path.read_bytes())


def package_entries(path, skip=()):
    """A zip package as the workbook target's input: name, zero, content, zero, ..."""
    out = b""
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.is_dir() or any(info.filename.startswith(s) for s in skip):
                continue
            out += info.filename.encode() + b"\0" + archive.read(info) + b"\0"
    return out


def dict_entry(word):
    """A libFuzzer dictionary line: backslash and quote escaped, other bytes outside printable
    ASCII as \\xNN."""
    data = word if isinstance(word, bytes) else word.encode("utf-8")
    out = ""
    for byte in data:
        char = chr(byte)
        if char in '\\"':
            out += "\\" + char
        elif 32 <= byte < 127:
            out += char
        else:
            out += "\\x%02X" % byte
    return '"' + out + '"'


def write_dict(target, comment, words):
    DICTS.mkdir(exist_ok=True)
    unique = sorted(set(w if isinstance(w, bytes) else w.encode("utf-8") for w in words if w))
    text = "# " + comment + "\n" + "".join(dict_entry(w) + "\n" for w in unique)
    (DICTS / (target + ".dict")).write_text(text, encoding="utf-8")


def json_keys(value):
    if isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from json_keys(item)
    elif isinstance(value, list):
        for item in value:
            yield from json_keys(item)


def source_words(pattern, *paths):
    words = []
    for path in paths:
        words += re.findall(pattern, path.read_text(encoding="utf-8"))
    return words


def dictionaries():
    src = TOP / "src"
    json_tokens = ["{", "}", "[", "]", ":", ",", '""', "true", "false", "null", "1e308", "-1",
                   "\\u0000", "\\ud800"]
    label = json.loads((TESTS / "template" / "data" / "all_kinds.ktpl").read_text("utf-8-sig"))
    old = json.loads((TESTS / "template" / "data" / "old_v15.ktpj").read_text("utf-8-sig"))
    write_dict("label", "Keys of label files, current and older form, and JSON tokens.",
               ['"%s":' % k for k in set(json_keys(label)) | set(json_keys(old))] + json_tokens)
    requests = src / "model" / "requests"
    request_words = source_words(r'"([a-zA-Z]{2,30})"', requests / "APIParams.cpp",
                                 requests / "APIPrintOptions.cpp", requests / "StartRequest.cpp")
    for target in ("request", "printdata_json"):
        write_dict(target, "Keys and words of print requests, and JSON tokens.",
                   ['"%s":' % w for w in request_words] + ['"%s"' % w for w in request_words]
                   + json_tokens + ['"items":'])

    http = src / "printserver" / "http"
    write_dict("http", "Methods, protocol words, header names and values the HTTP servers read.",
               source_words(r'"([A-Za-z][A-Za-z_-]{1,30})"', http / "HttpRequestReader.cpp",
                            http / "HttpSecurity.cpp", src / "printserver" / "api" / "TCPHttpThrd.cpp")
               + ["GET ", "POST ", "PUT ", "OPTIONS ", " HTTP/1.0", " HTTP/1.1", "HTTP/", "\r\n",
                  "\r\n\r\n", ": ", ":", " :", "Host: ", "Content-Length: ", "Connection: close",
                  "Origin: ", "Referer: http://", "Sec-Fetch-Site: ", "same-origin", "cross-site",
                  "api_key: ", "X-Control-Token: ", "Content-Type: application/json", "localhost",
                  "127.0.0.1", "[::1]", ":42103", "/api/v2", "/api/v1", "/labels/print", "/config",
                  "%", "%25", "%%", "?", "&", "=", "+", "\t", "\r", "9223372036854775807", "-1"])

    rtf = source_words(r'"([a-z]{1,12})"', src / "platform" / "rtf" / "RtfReader.cpp")
    write_dict("rtf", "RTF control words the reader knows, and symbols.",
               ["\\" + w for w in rtf] + ["{\\rtf1", "{\\*", "\\'", "\\\\", "{", "}", ";",
                                          "-", "00", "89504e47"])

    pascal = source_words(r'"(?:function|procedure) ([A-Za-z0-9_]+)',
                          *sorted((src / "platform" / "pascal").glob("*.cpp")))
    keywords = ("program uses var const type begin end if then else while do for to downto "
                "repeat until case of with function procedure try except finally raise on exit "
                "break continue array record class string Integer Int64 Double Currency Boolean "
                "Char Variant set not and or xor div mod shl shr in is as nil True False Result "
                "Length SetLength High Low Inc Dec Ord Chr Copy WriteLn Write Exception "
                "TStringList Create Free").split()
    symbols = [":=", "(", ")", "[", "]", "'", "''", ";", ".", "..", ":", ",", "+", "-", "*", "/",
               "<>", "<=", ">=", "{", "}", "(*", "*)", "//", "#13#10", "$FF", "1e308",
               "2147483647", "-2147483648", "9223372036854775807", "%d", "%s", "%10.3f",
               "%-*s", "%x", "%e", "%g", "%n", "%m", "%p", "%u", "%*d", "%.*f"]
    write_dict("pascal", "Pascal Script keywords, symbols and run-time library routines.",
               pascal + keywords + symbols)

    functions = json.loads((TOP / "resources" / "formula" / "functions.json").read_text())
    formula = [name + "(" if name[0].isalpha() else name for name in functions]
    formula += ["[", "]", "'", "\\'", "\\n", "\\x41", "(", ")", ",", "=", "/*", "*/",
                "[Name]", "[Price]", "[Qty]", "[When]", "[Paid]", "[persistent.", "[session.",
                "[element.", "[CurrentDate]", "true", "false", "1e308", "-0.5", "0.1",
                "9999999999", "'#,##0.00'", "'0.000'", "'dd.mm.yyyy'", "'hh:nn:ss'",
                "decimalSeparator=", "groupSeparator=", "zero=", "integerOnly=",
                "fractionalOnly=", "outputMode=", "'words'", "'alphabetic'", "language=", "'en'",
                "'ru'", "'day'", "'month'", "'year'"]
    write_dict("formula", "Formula functions, operators, fields of the fuzz record, literals.",
               formula)

    workbook = ["<c ", "<row ", "<v>", "</v>", "<is><t>", "<si>", "<sheet ", "<xf ", "<numFmt ",
                'r="A1"', 't="s"', 't="inlineStr"', 't="b"', 't="e"', 't="d"', 's="1"',
                'formatCode="', "<table:table-cell ", "<table:table-row ",
                "table:number-columns-repeated=", "table:number-rows-repeated=",
                'office:value-type="float"', 'office:value="', 'office:date-value="',
                "<text:p>", "<mergeCell ", 'ref="A1:B2"', "<xdr:from>", "<xdr:col>", "<xdr:row>",
                "r:embed=", "Target=", "Id=", "Type=", "xl/workbook.xml", "xl/styles.xml",
                "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "content.xml",
                "settings.xml", "\u0000", "&amp;", "&#x10FFFF;", "_x000D_", "]]>"]
    write_dict("workbook", "Parts, elements and attributes of .xlsx and .ods workbooks.", workbook)
    write_dict("xml", "Markup, names and attributes the XML and Loftware readers know.",
               ["<", ">", "</", "/>", "<?xml version=\"1.0\"?>", "<![CDATA[", "]]>", "<!--",
                "-->", "<!DOCTYPE labels SYSTEM \"label.dtd\">", "<!ENTITY", "&amp;", "&#x41;",
                "&undeclared;", " name=\"", "<labels>", "<label ", "<variable name=\"",
                "_FORMAT=\"", "_QUANTITY=\"", "_PRINTERNAME=\"", "<items>", "<lines>",
                "<Item>", "xmlns:a=\"urn:a\"", "<a:", "\"", b"\xef\xbb\xbf"])
    write_dict("csv", "Delimiters, quotes and byte-order marks.",
               [",", ";", "\t", "|", '"', "'", '""', "\r\n", "\n", "\r", b"\xef\xbb\xbf",
                b"\xff\xfe", b"\xfe\xff"])


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    dictionaries()
    model = TESTS / "model" / "data"
    samples = TOP / "resources" / "samples"

    template = TESTS / "template" / "data"
    copy("label", template / "all_kinds.ktpl", template / "old_v15.ktpj", samples / "sample.ktpl")
    with zipfile.ZipFile(template / "old_v14.ktpz") as archive:
        write("label", "old_v14-Objects.txt", archive.read("Objects.txt"))
    write("label", "minimal.ktpl", '{"Kestrelpad":"Label","version":2630,"designs":[{}]}')

    requests = [model / n for n in ("request_v2.json", "request_records.json",
                                    "start_request_preview.json", "print_data_example.json")]
    copy("request", *requests, samples / "sample-data.json")
    copy("printdata_json", *requests, samples / "sample-data.json")
    write("printdata_json", "named-array.json",
          '{"wrapper": {"items": [{"Item": "A1", "Qty": 2}, {"Item": "B2"}]}}')

    # The first byte picks delimiter, quote and code page, the second the rows (CsvFuzzer.cpp).
    printdata = TESTS / "printdata" / "data"
    write("csv", "five.csv", b"\x01\x09" + (printdata / "five.csv").read_bytes())
    write("csv", "quoted.csv", b"\x00\x09" + (printdata / "quoted.csv").read_bytes())
    write("csv", "fixed.txt", b"\x04\x08" + (printdata / "fixed.txt").read_bytes())
    write("csv", "utf16.csv", b"\x40\x89" + "\ufeffName,Qty\r\n\u00c4pfel,3\r\n".encode("utf-16-le"))

    # The first byte picks the details, the array name and the rows (XmlFuzzer.cpp).
    for choice, name in ((0x00, "items.xml"), (0x03, "items.xml"), (0x00, "loftware.xml"),
                         (0x15, "damaged.xml")):
        write("xml", "%02x-%s" % (choice, name), bytes([choice]) + (printdata / name).read_bytes())
    write("xml", "01-details.xml", b"\x01<orders><order><No>7</No><Lines><l><Sku>A</Sku></l>"
          b"</Lines></order></orders>")

    scripting = TESTS / "scripting"
    formulas = []
    for name in ("FormulaExecTest.cpp", "FormulaFunctionsTest.cpp", "FormulaParserTest.cpp",
                 "FormatFunctionTest.cpp"):
        formulas += [t for t in literals(scripting / name) if len(t) < 200]
    write_texts("formula", formulas, prefix=b"\x01")

    pascal = []
    for path in sorted((TESTS / "pascal").glob("*.cpp")):
        pascal += [t for t in literals(path) if re.search(r"\bbegin\b", t) and "end" in t]
    write_texts("pascal", pascal)

    rtf = []
    for path in sorted((TESTS / "rtf").glob("*.cpp")):
        rtf += [t for t in literals(path) if t.startswith("{\\rtf")]
    write_texts("rtf", rtf)

    # HTTP requests as the servers read them: the whole requests of the server tests, and some
    # that only a hostile client sends.
    http = []
    for name in ("RestApiTest.cpp", "PrintServerControlTest.cpp", "PrintServerTest.cpp"):
        http += [t for t in literals(TESTS / "printserver" / name)
                 if re.match(r"(GET|POST|PUT|OPTIONS|DELETE) /", t) and t.endswith("\r\n\r\n")]
    http += [
        "GET /api/v2/server/info HTTP/1.1\r\nHost: 127.0.0.1:42103\r\nReferer: "
        "http://127.0.0.1:42103/api/v2/docs\r\nSec-Fetch-Site: same-origin\r\n\r\n",
        "POST /api/v2/labels/print?label=a%2541&x=%%&y=+ HTTP/1.1\r\nHost: [::1]:42103\r\n"
        "Content-Type: application/json; charset=utf-8\r\nContent-Length: 2\r\n"
        "Connection: keep-alive, close\r\napi_key: k\r\n\r\n{}",
        "GET /test HTTP/1.0\r\nX-Control-Token: 00ff\r\nOrigin : null\r\n\r\n",
        "GET /api/v2/server/test\r\n",
        "POST /config HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 1\r\n\r\nx",
        "GET  /api/v2/x  HTTP/1.1\r\n folded: 1\r\nno colon\r\n\r\n",
    ]
    write_texts("http", http)

    spreadsheet = TESTS / "spreadsheet" / "data"
    write("workbook", "book.xlsx.entries",
          package_entries(spreadsheet / "book.xlsx", skip=("docProps/",)))
    write("workbook", "inline.xlsx.entries", package_entries(spreadsheet / "inline.xlsx"))
    write("workbook", "book.ods.entries",
          package_entries(spreadsheet / "book.ods",
                          skip=("Thumbnails/", "Configurations2/", "meta.xml", "manifest.rdf")))


if __name__ == "__main__":
    main()
