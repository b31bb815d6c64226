#!/usr/bin/env python3
"""Makes the workbook fixtures of the spreadsheet tests (run once; the outputs are kept).

book.fods is written here by hand and LibreOffice (headless) converts it to book.ods,
book.xlsx and book.xls, so those three come from a real producer. inline.xlsx is written
here directly, in the forms Excel uses and LibreOffice never writes (inline strings,
theme colours, formula results, error cells, the 1904 date system).
"""
import base64
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    raw = row * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


RED_PNG = png(4, 4, (255, 0, 0))
BLUE_PNG = png(6, 3, (0, 0, 255))


def image_frame(name, data, width_mm, height_mm):
    return (f'<draw:frame draw:name="{name}" svg:width="{width_mm}mm" svg:height="{height_mm}mm"'
            f' svg:x="1mm" svg:y="1mm"><draw:image><office:binary-data>'
            f'{base64.b64encode(data).decode()}</office:binary-data></draw:image></draw:frame>')


FODS = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N1"><number:number number:decimal-places="2"
    number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>
  </number:number-style>
  <number:date-style style:name="N2"><number:day number:style="long"/><number:text>.</number:text>
    <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>
  </number:date-style>
  <number:date-style style:name="N3"><number:year number:style="long"/><number:text>-</number:text>
    <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>
    <number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>
    <number:minutes number:style="long"/></number:date-style>
  <number:percentage-style style:name="N4"><number:number number:decimal-places="0"
    number:min-decimal-places="0" number:min-integer-digits="1"/><number:text>%</number:text>
  </number:percentage-style>
  <number:boolean-style style:name="N5"><number:boolean/></number:boolean-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce3" style:family="table-cell" style:data-style-name="N3"/>
  <style:style style:name="ce4" style:family="table-cell" style:data-style-name="N4"/>
  <style:style style:name="ce5" style:family="table-cell" style:data-style-name="N5"/>
  <style:style style:name="ce6" style:family="table-cell">
   <style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text">
   <style:text-properties fo:color="#ff0000" fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text">
   <style:text-properties fo:font-style="italic"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Products">
   <table:table-column table:number-columns-repeated="8"/>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Date</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>InStock</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Qty</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Big</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Percent</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Rich</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Apple</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="float" office:value="1234.5"><text:p>1,234.50</text:p></table:table-cell>
    <table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="2024-01-31"><text:p>31.01.2024</text:p></table:table-cell>
    <table:table-cell table:style-name="ce5" office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1230000000000000"><text:p>1.23E+15</text:p></table:table-cell>
    <table:table-cell table:style-name="ce4" office:value-type="percentage" office:value="0.25"><text:p>25%</text:p></table:table-cell>
    <table:table-cell table:style-name="ce6" office:value-type="string"><text:p><text:span text:style-name="T1">Red</text:span> and <text:span text:style-name="T2">italic</text:span></text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><office:annotation><dc:creator>Tester</dc:creator><text:p>A note to ignore</text:p></office:annotation><text:p>Pear &amp; Co</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="float" office:value="-0.5"><text:p>-0.50</text:p></table:table-cell>
    <table:table-cell table:style-name="ce3" office:value-type="date" office:date-value="2024-02-29T13:45:00"><text:p>2024-02-29 13:45</text:p></table:table-cell>
    <table:table-cell table:style-name="ce5" office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="7">{image_frame("Red", RED_PNG, 4, 4)}<text:p>7</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="3"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="string"><text:p>Merged</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell table:number-columns-repeated="3" office:value-type="string"><text:p>x</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="3"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Two</text:p><text:p>lines</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="3"/>
    <table:table-cell office:value-type="float" office:value="9">{image_frame("Blue", BLUE_PNG, 6, 3)}<text:p>9</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="3"/>
   </table:table-row>
   <table:table-row table:number-rows-repeated="2">
    <table:table-cell table:number-columns-repeated="8"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>After gap</text:p></table:table-cell>
    <table:table-cell table:number-columns-repeated="7"/>
   </table:table-row>
  </table:table>
  <table:table table:name="Prices">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Code</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell>
   </table:table-row>
   <table:table-row table:number-rows-repeated="2">
    <table:table-cell office:value-type="string"><text:p>X1</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Notes">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Hello</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""

WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904="1"/>
<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>
</workbook>"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>"""

THEME = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">
<a:themeElements><a:clrScheme name="Office">
<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>
<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>
<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>
<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>
<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>
<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6>
<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>
</a:clrScheme></a:themeElements></a:theme>"""

STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-409]d\\-mmm\\-yyyy;@"/></numFmts>
<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/></font></fonts>
<cellXfs count="4">
<xf numFmtId="0" fontId="0"/>
<xf numFmtId="164" fontId="0" applyNumberFormat="1"/>
<xf numFmtId="0" fontId="0"><alignment horizontal="right"/></xf>
<xf numFmtId="11" fontId="0" applyNumberFormat="1"/>
</cellXfs>
</styleSheet>"""

SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve"> padded </t></is></c><c r="B1" t="inlineStr" s="2"><is><r><t>Theme </t></r><r><rPr><b/><color theme="4" tint="-0.5"/><sz val="14"/><rFont val="Arial"/></rPr><t>accent</t></r><rPh sb="0" eb="1"><t>IGNORED</t></rPh></is></c></row>
<row r="2"><c r="A2" s="1"><v>0</v></c><c r="B2" t="str"><f>"ab"&amp;"cd"</f><v>abcd</v></c><c r="C2" t="e"><v>#DIV/0!</v></c><c r="D2" t="b"><v>1</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>Line_x000D__x000A_break _x005F_x0041_</t></is></c><c r="C4" s="3"><v>12345.678</v></c></row>
</sheetData>
</worksheet>"""


def write_inline_xlsx(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        z.writestr("xl/theme/theme1.xml", THEME)
        z.writestr("xl/styles.xml", STYLES)
        z.writestr("xl/worksheets/sheet1.xml", SHEET)


def main():
    write_inline_xlsx(os.path.join(HERE, "inline.xlsx"))
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "book.fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(FODS)
        for target, filt in (("ods", "ods"), ("xlsx", "xlsx:Calc MS Excel 2007 XML"),
                             ("xls", "xls:MS Excel 97")):
            subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
                            "--convert-to", filt, "--outdir", work, source], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(work, "book." + target), os.path.join(HERE, "book." + target))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
