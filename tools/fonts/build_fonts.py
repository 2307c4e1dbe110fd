#!/usr/bin/python3
"""Builds the interface fonts into resources/fonts/ from Debian's font packages.

    /usr/bin/python3 tools/fonts/build_fonts.py [output-dir]

Needs python3-fonttools, fonts-inter-variable and fonts-open-sans. The output is
reproducible: timestamps come from SOURCE_DATE_EPOCH (a fixed date when it is not set).

  .textv.1                  variable text font: Inter's wght and slnt plus our own wdth axis
                            (50-100: horizontal scaling of outlines, advances, kerning and
                            attachment positions), renamed, private-use code points removed
  .text2v.1                 second variable font: Inter Display, renamed
  DvnNumbersCompressed.ttf  static narrow instance of the text font, subset to digits, Latin and
                            punctuation (tnum, kern, ss01 kept), plus our icons (check marks
                            among them) and unit labels
  PluginSymbols.otf         symbol font with CFF outlines: our own icons
  CustomEmbedFont.ttf       renamed Latin subset of Open Sans
"""

import io
import math
import os
import shutil
import sys

os.environ.setdefault('SOURCE_DATE_EPOCH', '1704067200')  # 2024-01-01

from fontTools.fontBuilder import FontBuilder  # noqa: E402
from fontTools.misc.timeTools import timestampSinceEpoch  # noqa: E402
from fontTools.pens.cu2quPen import Cu2QuPen  # noqa: E402
from fontTools.pens.t2CharStringPen import T2CharStringPen  # noqa: E402
from fontTools.pens.ttGlyphPen import TTGlyphPen  # noqa: E402
from fontTools.subset import Options, Subsetter  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402
from fontTools.ttLib.tables import otTables  # noqa: E402
from fontTools.ttLib.tables._f_v_a_r import Axis  # noqa: E402
from fontTools.ttLib.tables.TupleVariation import TupleVariation  # noqa: E402
from fontTools.varLib import instancer  # noqa: E402
from fontTools.varLib.varStore import OnlineVarStoreBuilder  # noqa: E402  (also adds VarStore helpers)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import icons  # noqa: E402

INTER = '/usr/share/fonts/truetype/inter-vf/Inter.var.ttf'
INTER_DISPLAY = '/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf'
OPEN_SANS = '/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf'
INTER_COPYRIGHT = '/usr/share/doc/fonts-inter-variable/copyright'
APACHE = '/usr/share/common-licenses/Apache-2.0'

EPOCH = int(os.environ['SOURCE_DATE_EPOCH'])

# Settings of the numbers font's static instance.
NUMBERS_INSTANCE = {'wght': 600, 'wdth': 75, 'slnt': 0}


def is_private_use(cp):
    return 0xE000 <= cp <= 0xF8FF or cp >= 0xF0000


def strip_private_use(font):
    for table in font['cmap'].tables:
        for cp in [c for c in table.cmap if is_private_use(c)]:
            del table.cmap[cp]


def rename(font, replacements, note):
    """Replaces the upstream family names (whose use derivatives may not claim) by ours.

    replacements: (old, new, old_ps, new_ps) pairs, longest first. PostScript names (IDs 6, 25
    and named-instance PostScript names) take the forms without spaces.
    """
    name = font['name']
    ps_ids = {6, 25}
    if 'fvar' in font:
        ps_ids |= {i.postscriptNameID for i in font['fvar'].instances if i.postscriptNameID not in (None, 0xFFFF)}
    for rec in list(name.names):
        if rec.nameID in (7,):  # trademark lines of the upstream names
            name.removeNames(nameID=rec.nameID)
            continue
        if rec.nameID in (0, 13, 14):
            continue
        text = rec.toUnicode()
        for old, new, old_ps, new_ps in replacements:
            text = text.replace(old_ps, new_ps) if rec.nameID in ps_ids else text.replace(old, new)
        rec.string = text
    for rec in name.names:
        if rec.nameID == 0:
            rec.string = rec.toUnicode() + ' ' + note


def set_timestamps(font):
    ts = timestampSinceEpoch(EPOCH)
    font['head'].created = ts
    font['head'].modified = ts


def save(font, path):
    font.recalcTimestamp = False
    set_timestamps(font)
    font.save(path, reorderTables=True)


def glyph_points(glyf, hmtx, gname):
    """Default-instance points of a glyph as gvar numbers them, phantom points last."""
    g = glyf[gname]
    if g.isComposite():
        pts = [(c.x, c.y) for c in g.components]
    elif g.numberOfContours > 0:
        pts = list(g.coordinates)
    else:
        pts = []
    adv, lsb = hmtx[gname]
    x_min = getattr(g, 'xMin', lsb) if g.numberOfContours != 0 else lsb
    left = x_min - lsb
    return pts + [(left, 0), (left + adv, 0), (0, 0), (0, 0)]


def add_width_axis(font):
    """Adds 'wdth' 50..100 (default 100): at 50 every x coordinate is halved, also on top of
    the other axes' deltas so that bold and slanted instances narrow the same way."""
    for tag in ('glyf', 'hmtx', 'gvar', 'GDEF', 'GPOS'):  # decompile with the old axis count
        if tag in font:
            font[tag].ensureDecompiled() if hasattr(font[tag], 'ensureDecompiled') else None
    fvar = font['fvar']
    axis = Axis()
    axis.axisTag = 'wdth'
    axis.minValue, axis.defaultValue, axis.maxValue = 50.0, 100.0, 100.0
    axis.flags = 0
    axis.axisNameID = font['name'].addName('Width')
    fvar.axes.insert(1, axis)
    for inst in fvar.instances:
        inst.coordinates['wdth'] = 100.0
    if 'avar' in font:
        font['avar'].segments['wdth'] = {-1.0: -1.0, 0.0: 0.0, 1.0: 1.0}
    # Item variation stores number region axes in fvar order: give every region a neutral
    # entry for the new axis.
    for tag in ('GDEF', 'GPOS', 'MVAR'):
        if tag not in font:
            continue
        store = getattr(font[tag].table, 'VarStore', None)
        if store is None:
            continue
        for region in store.VarRegionList.Region:
            ra = otTables.VarRegionAxis()
            ra.StartCoord, ra.PeakCoord, ra.EndCoord = 0.0, 0.0, 0.0
            region.VarRegionAxis.insert(1, ra)
        store.VarRegionList.RegionAxisCount = len(fvar.axes)
    # Advances now come from the glyph outlines' phantom points.
    for tag in ('HVAR', 'STAT', 'DSIG'):
        if tag in font:
            del font[tag]

    narrow = {'wdth': (-1.0, -1.0, 0.0)}
    scale_positioning(font, narrow)

    glyf, hmtx, gvar = font['glyf'], font['hmtx'], font['gvar']
    for gname in font.getGlyphOrder():
        pts = glyph_points(glyf, hmtx, gname)
        existing = gvar.variations.get(gname, [])
        added = [TupleVariation(dict(narrow), [(round(-0.5 * x), 0) for x, _ in pts])]
        for tv in existing:
            coords = [None if c is None else (round(-0.5 * c[0]), 0) for c in tv.coordinates]
            added.append(TupleVariation({**tv.axes, **narrow}, coords))
        gvar.variations[gname] = list(existing) + added


# Horizontal and vertical fields of GPOS value records: (value, device, device format bit).
X_VALUES = (('XPlacement', 'XPlaDevice', 0x0010), ('XAdvance', 'XAdvDevice', 0x0040))
Y_DEVICES = ('YPlaDevice', 'YAdvDevice')


def scale_positioning(font, narrow):
    """Makes GPOS positioning follow the width axis the way the outlines do: every horizontal
    kerning value, single adjustment and attachment-anchor x (marks, cursive, ligatures) gets
    the region `narrow` with -0.5 x its value, and each of its existing deltas gets the same
    region combined with its own, so that at wdth 50 it is halved at every weight and slant.

    The item variation store (in GDEF) is rebuilt with the new regions; vertical values and
    every other device keep their deltas."""
    gdef, gpos = font['GDEF'].table, font['GPOS'].table
    axes = font['fvar'].axes
    old = gdef.VarStore
    regions = [r.get_support(axes) for r in old.VarRegionList.Region]
    n = len(regions)
    builder = OnlineVarStoreBuilder([a.axisTag for a in axes])
    builder.setSupports(regions + [dict(narrow)] + [{**r, **narrow} for r in regions])

    def old_row(dev):
        row = [0] * n
        if dev is not None and dev.DeltaFormat == 0x8000:
            data = old.VarData[dev.StartSize]
            for region, delta in zip(data.VarRegionIndex, data.Item[dev.EndSize]):
                row[region] = delta
        return row

    def new_device(deltas):
        if not any(round(d) for d in deltas):
            return None
        idx = builder.storeDeltas(deltas)
        dev = otTables.Device()
        dev.StartSize, dev.EndSize, dev.DeltaFormat = idx >> 16, idx & 0xFFFF, 0x8000
        return dev

    def scaled(value, dev):
        row = old_row(dev)
        return new_device(row + [-0.5 * (value or 0)] + [-0.5 * d for d in row])

    # Horizontal values first, while the old store is still in place; they get new devices
    # once every other device has moved to the new store.
    pending = []  # (object, attribute, device)

    def value_record(vr):
        bits = 0
        if vr is None:
            return bits
        for val, devname, bit in X_VALUES:
            dev = scaled(getattr(vr, val, 0), getattr(vr, devname, None))
            pending.append((vr, devname, dev))
            if dev is not None:
                bits |= bit
        return bits

    def anchor(a):
        if a is None:
            return
        dev = scaled(a.XCoordinate, a.XDeviceTable if a.Format == 3 else None)
        if dev is not None and a.Format != 3:
            a.Format = 3
            a.YDeviceTable = None
            if hasattr(a, 'AnchorPoint'):
                del a.AnchorPoint
        if a.Format == 3:
            pending.append((a, 'XDeviceTable', dev))

    for lookup in gpos.LookupList.Lookup:
        for st in lookup.SubTable:
            kind = lookup.LookupType
            if kind == 9:
                kind, st = st.ExtensionLookupType, st.ExtSubTable
            if kind == 1:
                values = st.Value if isinstance(st.Value, list) else [st.Value]
                for vr in values:
                    st.ValueFormat |= value_record(vr)
            elif kind == 2 and st.Format == 1:
                for ps in st.PairSet:
                    for rec in ps.PairValueRecord:
                        st.ValueFormat1 |= value_record(getattr(rec, 'Value1', None))
                        st.ValueFormat2 |= value_record(getattr(rec, 'Value2', None))
            elif kind == 2 and st.Format == 2:
                for c1 in st.Class1Record:
                    for c2 in c1.Class2Record:
                        st.ValueFormat1 |= value_record(getattr(c2, 'Value1', None))
                        st.ValueFormat2 |= value_record(getattr(c2, 'Value2', None))
            elif kind == 3:
                for rec in st.EntryExitRecord:
                    anchor(rec.EntryAnchor)
                    anchor(rec.ExitAnchor)
            elif kind in (4, 5, 6):
                marks = st.MarkArray if kind != 6 else st.Mark1Array
                for rec in marks.MarkRecord:
                    anchor(rec.MarkAnchor)
                if kind == 4:
                    for rec in st.BaseArray.BaseRecord:
                        for a in rec.BaseAnchor:
                            anchor(a)
                elif kind == 6:
                    for rec in st.Mark2Array.Mark2Record:
                        for a in rec.Mark2Anchor:
                            anchor(a)
                else:
                    for attach in st.LigatureArray.LigatureAttach:
                        for comp in attach.ComponentRecord:
                            for a in comp.LigatureAnchor:
                                anchor(a)

    # Every other device (vertical values, caret positions) keeps its deltas in the new store.
    for obj, name, _ in pending:
        if hasattr(obj, name):
            setattr(obj, name, None)
    moved = {otTables.NO_VARIATION_INDEX: otTables.NO_VARIATION_INDEX}
    for table in (gdef, gpos):
        found = set()
        table.collect_device_varidxes(found)
        for idx in found - moved.keys():
            data = old.VarData[idx >> 16]
            row = [0] * n
            for region, delta in zip(data.VarRegionIndex, data.Item[idx & 0xFFFF]):
                row[region] = delta
            moved[idx] = builder.storeDeltas(row + [0] * (n + 1))
    for table in (gdef, gpos):
        table.remap_device_varidxes(moved)
    for obj, name, dev in pending:
        if dev is not None or hasattr(obj, name):
            setattr(obj, name, dev)
    gdef.VarStore = builder.finish()
    packed = gdef.VarStore.optimize()
    gdef.remap_device_varidxes(packed)
    gpos.remap_device_varidxes(packed)


def build_text_variable(out):
    font = TTFont(INTER)
    add_width_axis(font)
    strip_private_use(font)
    rename(font, [('Inter', 'Dvn Text', 'Inter', 'DvnText')],
           'Derived font: width axis added, private-use characters removed, renamed.')
    save(font, out)


def build_display_variable(out):
    font = TTFont(INTER_DISPLAY)
    for tag in ('DSIG',):
        if tag in font:
            del font[tag]
    strip_private_use(font)
    rename(font, [('Inter Display', 'Dvn Text Display', 'InterDisplay', 'DvnTextDisplay'),
                  ('Inter', 'Dvn Text', 'Inter', 'DvnText')],
           'Derived font: private-use characters removed, renamed.')
    save(font, out)


def oriented(contours, ink_positive):
    out = []
    for c in contours:
        positive = c.signed_area() > 0
        want = ink_positive != c.hole
        out.append(c if positive == want else c.reversed())
    return out


def draw_contours(pen, contours, scale, dx, dy):
    def f(p):
        return (round(dx + p[0] * scale), round(dy + p[1] * scale))
    for c in contours:
        pen.moveTo(f(c.start))
        for s in c.segs:
            if s[0] == 'L':
                pen.lineTo(f(s[1]))
            else:
                pen.curveTo(f(s[1]), f(s[2]), f(s[3]))
        pen.closePath()


def add_glyph(font, gname, glyph, advance, codepoint):
    order = font.getGlyphOrder() + [gname]
    font.setGlyphOrder(order)
    glyf = font['glyf']
    glyf.glyphOrder = order
    glyf[gname] = glyph
    glyph.recalcBounds(glyf)
    font['hmtx'][gname] = (advance, getattr(glyph, 'xMin', 0))
    for table in font['cmap'].tables:
        if table.isUnicode() and (codepoint <= 0xFFFF or table.format in (12, 13)):
            table.cmap[codepoint] = gname


def add_numbers_glyphs(font):
    upm = font['head'].unitsPerEm
    cap = font['OS/2'].sCapHeight
    box = 0.8 * upm
    side = round(0.08 * upm)
    for cp, (gname, draw) in sorted(icons.NUMBERS_ICONS.items()):
        # Our drawings take the code point even where the text font has a glyph (its check
        # mark): the light and heavy ticks then match.
        pen = TTGlyphPen(None)
        contours = oriented(icons.flatten(draw()), ink_positive=False)  # TrueType: clockwise ink
        draw_contours(Cu2QuPen(pen, max_err=1.0), contours, box / 100.0, side, -0.06 * upm)
        add_glyph(font, gname, pen.glyph(), round(box) + 2 * side, cp)

    cmap = font.getBestCmap()
    hmtx = font['hmtx']
    sets = [(0xE800, UNIT_SCALE_PLAIN, 0, icons.UNIT_LABELS),
            (0xEB00, UNIT_SCALE_SMALL, 0, {0xEB00 + i: t for i, t in enumerate(icons.UNIT_TEXTS)}),
            (0xEC00, UNIT_SCALE_SMALL, round(cap * (1 - UNIT_SCALE_SMALL)),
             {0xEC00 + i: t for i, t in enumerate(icons.UNIT_TEXTS)})]
    for base, scale, rise, labels in sets:
        for cp, text in sorted(labels.items()):
            pen = TTGlyphPen(font.getGlyphSet())
            x = round(0.03 * upm)
            for ch in text:
                comp = cmap[ord(ch)]
                pen.addComponent(comp, (scale, 0, 0, scale, x, rise))
                x += round(hmtx[comp][0] * scale)
            add_glyph(font, 'unit%04X' % cp, pen.glyph(), x + round(0.03 * upm), cp)


UNIT_SCALE_PLAIN = 0.7
UNIT_SCALE_SMALL = 0.55

NUMBERS_TEXT = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + list(range(0x2010, 0x2027))
                + list(range(0x2030, 0x203B)) + [0x2044, 0x20AC, 0x2122, 0x2212, 0x2126])


def equalise_tabular_digits(font):
    """Rounding the width deltas can leave the tabular digits a unit or two apart; make them
    exactly equal (the widest advance) so that changing values never shift."""
    gsub = font['GSUB'].table
    cmap = font.getBestCmap()
    digits = {cmap[c] for c in range(0x30, 0x3A)}
    targets = set()
    for fr in gsub.FeatureList.FeatureRecord:
        if fr.FeatureTag != 'tnum':
            continue
        for i in fr.Feature.LookupListIndex:
            for st in gsub.LookupList.Lookup[i].SubTable:
                st = st.ExtSubTable if st.LookupType == 7 else st
                for src, dst in getattr(st, 'mapping', {}).items():
                    if src in digits:
                        targets.add(dst)
    hmtx = font['hmtx']
    if targets:
        width = max(hmtx[g][0] for g in targets)
        for g in targets:
            hmtx[g] = (width, hmtx[g][1])


def build_numbers(textv_path, out):
    font = TTFont(textv_path)
    font = instancer.instantiateVariableFont(font, NUMBERS_INSTANCE)
    equalise_tabular_digits(font)
    add_numbers_glyphs(font)
    private = [cp for cp in font.getBestCmap() if is_private_use(cp) or cp in icons.NUMBERS_ICONS]
    opts = Options()
    opts.layout_features = ['tnum', 'kern', 'ss01', 'ccmp', 'locl', 'mark', 'mkmk', 'case', 'pnum', 'zero']
    opts.name_IDs = ['*']
    opts.name_languages = ['*']
    opts.notdef_outline = True
    opts.glyph_names = True
    opts.hinting = False
    sub = Subsetter(opts)
    sub.populate(unicodes=NUMBERS_TEXT + private)
    sub.subset(font)
    name = font['name']
    for rec in name.names:
        if rec.nameID in (1, 16):
            rec.string = 'Dvn Numbers Compressed'
        elif rec.nameID in (4,):
            rec.string = 'Dvn Numbers Compressed SemiBold'
        elif rec.nameID in (6,):
            rec.string = 'DvnNumbersCompressed-SemiBold'
        elif rec.nameID in (2, 17):
            rec.string = 'SemiBold' if rec.nameID == 17 else 'Regular'
        elif rec.nameID == 3:
            rec.string = 'DvnNumbersCompressed-SemiBold'
    name.removeNames(nameID=25)
    save(font, out)


def build_symbols(out):
    upm = 1000
    order = ['.notdef', 'space'] + [g for _, (g, _) in sorted(icons.SYMBOL_ICONS.items())]
    charstrings, metrics = {}, {}
    adv = 1000
    pen = T2CharStringPen(600, None)
    draw_contours(pen, oriented([icons.rect(5, 0, 95, 100), icons.rect(15, 10, 85, 90, hole=True)], True),
                  7.0, -5, 0)
    charstrings['.notdef'] = pen.getCharString()
    metrics['.notdef'] = (600, 0)
    pen = T2CharStringPen(300, None)
    charstrings['space'] = pen.getCharString()
    metrics['space'] = (300, 0)
    cmap = {0x20: 'space'}
    for cp, (gname, draw) in sorted(icons.SYMBOL_ICONS.items()):
        pen = T2CharStringPen(adv, None)
        contours = oriented(icons.flatten(draw()), ink_positive=True)  # CFF: counter-clockwise ink
        draw_contours(pen, contours, 8.4, 80, -80)
        charstrings[gname] = pen.getCharString()
        metrics[gname] = (adv, 80)
        cmap[cp] = gname
    fb = FontBuilder(upm, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupCFF('DvnPluginSymbols-Regular', {'FullName': 'Dvn Plugin Symbols', 'FamilyName': 'Dvn Plugin Symbols'},
                charstrings, {})
    # Bounds for the side bearings.
    fb.setupHorizontalMetrics({g: (metrics[g][0], 0) for g in order})
    glyphset = fb.font.getGlyphSet()
    from fontTools.pens.boundsPen import BoundsPen
    hm = {}
    for g in order:
        bp = BoundsPen(glyphset)
        glyphset[g].draw(bp)
        hm[g] = (metrics[g][0], bp.bounds[0] if bp.bounds else 0)
    fb.setupHorizontalMetrics(hm)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Dvn Plugin Symbols', 'styleName': 'Regular',
                       'uniqueFontIdentifier': 'DvnPluginSymbols-Regular;1.000',
                       'fullName': 'Dvn Plugin Symbols', 'psName': 'DvnPluginSymbols-Regular',
                       'version': 'Version 1.000',
                       'copyright': 'Icons drawn for this project.'})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=900, usWinDescent=200,
                sCapHeight=700, sxHeight=500, achVendID='NONE')
    fb.setupPost()
    save(fb.font, out)


def build_custom(out):
    font = TTFont(OPEN_SANS)
    opts = Options()
    opts.name_IDs = ['*']
    opts.name_languages = ['*']
    opts.notdef_outline = True
    opts.hinting = False
    sub = Subsetter(opts)
    sub.populate(unicodes=NUMBERS_TEXT)
    sub.subset(font)
    if 'DSIG' in font:
        del font['DSIG']
    rename(font, [('Open Sans', 'Dvn Custom Embed', 'OpenSans', 'DvnCustomEmbed')],
           'Modified: Latin subset, renamed.')
    save(font, out)


def write_licences(outdir):
    lines = open(INTER_COPYRIGHT, encoding='utf-8').read().splitlines()
    start = lines.index('License: OFL-1.1') + 1
    text = []
    for line in lines[start:]:
        if line.startswith('License:') or line.startswith('Files:'):
            break
        line = line[1:] if line.startswith(' ') else line
        text.append('' if line == '.' else line)
    while text and not text[-1]:
        text.pop()
    header = ['.textv.1, .text2v.1 and DvnNumbersCompressed.ttf are derived from Inter',
              '(Debian package fonts-inter-variable) and renamed.',
              '', 'Copyright (c) 2016-2022 The Inter Project Authors (https://github.com/rsms/inter)',
              '', 'This Font Software is licensed under the SIL Open Font License, Version 1.1.',
              '', '']
    with open(os.path.join(outdir, 'OFL.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(header + text) + '\n')
    with open(os.path.join(outdir, 'NOTICE-CustomEmbedFont.txt'), 'w', encoding='utf-8') as f:
        f.write('CustomEmbedFont.ttf is a modified version of Open Sans Regular (Debian package\n'
                'fonts-open-sans): a Latin subset, renamed. Digitized data copyright 2010-2011,\n'
                'Google Corporation. Licensed under the Apache License, Version 2.0 (LICENSE-Apache-2.0.txt).\n\n'
                'PluginSymbols.otf and the icon glyphs of DvnNumbersCompressed.ttf were drawn for this\n'
                'project (tools/fonts/icons.py).\n')
    shutil.copyfile(APACHE, os.path.join(outdir, 'LICENSE-Apache-2.0.txt'))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'resources', 'fonts')
    os.makedirs(outdir, exist_ok=True)
    textv = os.path.join(outdir, '.textv.1')
    build_text_variable(textv)
    build_display_variable(os.path.join(outdir, '.text2v.1'))
    build_numbers(textv, os.path.join(outdir, 'DvnNumbersCompressed.ttf'))
    build_symbols(os.path.join(outdir, 'PluginSymbols.otf'))
    build_custom(os.path.join(outdir, 'CustomEmbedFont.ttf'))
    write_licences(outdir)


if __name__ == '__main__':
    main()
