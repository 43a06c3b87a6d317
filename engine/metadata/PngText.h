#pragma once

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What a PNG says of itself in chunks exiv2 does not read (it reads EXIF, XMP and the raw
// profiles some writers keep in text): the text under the keywords PNG defines, and the pixel
// density. Engine-internal.
namespace orvane::png {

// One text chunk (tEXt, zTXt or iTXt): its keyword and its text as UTF-8 that XML may hold.
struct Text {
    std::string keyword;
    std::string text;
};

// Pixels per inch, as EXIF's resolution fields take them.
struct Density {
    Exiv2::URational x, y;
};

struct Facts {
    std::vector<Text> texts;        // only those under keywords with an EXIF or XMP equivalent
    std::optional<Density> density; // from pHYs, when its unit is the metre
};

// The facts of the chunks before the image data. Compressed text is inflated to at most 1 MB a
// chunk and 8 MB in all; text beyond that, and chunks that cannot be read, are left out.
Facts readFacts(std::span<const std::uint8_t> file);

// The texts added where they have an equivalent: Title as dc:title; Author as dc:creator and
// EXIF Artist; Description as dc:description and EXIF ImageDescription; Copyright as dc:rights
// and EXIF Copyright; Software as xmp:CreatorTool and EXIF Software; Disclaimer as
// xmpRights:UsageTerms; Comment as EXIF UserComment; Creation Time, when it reads as a date, as
// xmp:CreateDate and EXIF DateTimeOriginal (with its offset from UTC when it has one). A
// keyword's first text counts, and only when none of its equivalents holds a value yet: what
// the file says elsewhere wins, and nothing is said twice. EXIF takes texts of at most 4 KB,
// which a JPEG's EXIF segment has room for; XMP takes them all. `xmp` is null when the packet
// cannot be changed. Returns whether `xmp` changed.
bool addTexts(const std::vector<Text>& texts, Exiv2::ExifData& exif, Exiv2::XmpData* xmp);

} // namespace orvane::png
