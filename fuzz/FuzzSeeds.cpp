// Writes the fuzz targets' starting inputs, generated here rather than kept as binary files.
//
//   fuzz_seeds SEEDS
//
// SEEDS/<target>/ gets the seeds of each target (svg_path, placement, file_naming, mark, photo,
// metadata, jpeg_lossless). The same build writes the same bytes every time, so that a fuzzing
// run from them can be repeated.
#include "engine/Placement.h"
#include "engine/photo/PhotoReader.h"
#include "support/HostileFixtures.h"
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::test;

namespace {

// Creates any missing folders and truncates an existing file, so running again replaces seeds
// rather than appending to them. A failed write shows up as a bad stream after flush and becomes a
// runtime_error, which main reports.
void writeBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The photo targets read a first byte that picks the file's extension.
std::string photoSeed(std::string_view extension, const std::string& file) {
    // The seed's first byte is the extension's index in the reader's list. photoInput takes that
    // byte modulo the list's size, so the index maps back to the same extension. For example, an
    // extension third in the list gives a first byte of 2.
    const auto& list = photo::photoExtensions;
    const auto at = std::find(list.begin(), list.end(), extension);
    if (at == list.end()) {
        throw std::invalid_argument("not a photo extension: " + std::string(extension));
    }
    return static_cast<char>(at - list.begin()) + file;
}

// Small photos of every format and pixel layout the reader handles, with the metadata cameras
// write. Generated into `scratch`, returned as seed name and bytes.
std::vector<std::pair<std::string, std::string>> photoSeeds(const fs::path& scratch) {
    std::vector<std::pair<std::string, std::string>> seeds;
    const auto add = [&](const std::string& name, const fs::path& file) {
        // The extension is taken from the generated file's suffix without its dot. Every file
        // written below needs one, since substr(1) on an empty extension throws std::out_of_range.
        const std::string extension = file.extension().string().substr(1);
        // Seed names get the extension appended, so reused names such as grey stay distinct:
        // grey.jpg, grey.png and grey.tif.
        seeds.emplace_back(name + "." + extension, photoSeed(extension, fileBytes(file)));
    };
    const std::vector<std::pair<std::string, std::string>> camera = {
        {"Exif.Image.Make", "NIKON CORPORATION"},
        {"Exif.Image.Model", "NIKON D750"},
        {"Exif.Photo.DateTimeOriginal", "2024:05:17 10:22:31"},
    };

    writeRichJpeg(scratch / "rich.jpg", 48, 32);
    add("rich-orientation-6", scratch / "rich.jpg");
    writePhoto(photoLike(40, 30), scratch / "camera.jpeg",
               {.format = PhotoFormat::jpeg, .orientation = 6, .exif = camera, .quality = 70});
    add("camera-orientation-6", scratch / "camera.jpeg");
    writePhoto(cornerBlocks(24, 16, 4), scratch / "subsampled.jpg",
               {.format = PhotoFormat::jpeg, .orientation = 3, .chroma = ChromaSubsampling::both});
    add("subsampled-orientation-3", scratch / "subsampled.jpg");
    writePhoto(cornerBlocks(24, 16, 4), scratch / "horizontal.jpg",
               {.format = PhotoFormat::jpeg, .chroma = ChromaSubsampling::horizontal});
    add("subsampled-horizontally", scratch / "horizontal.jpg");
    writeFlat(scratch / "grey.jpg", 16, 12, {100});
    add("grey", scratch / "grey.jpg");
    // The headers of a JPEG and its end marker with no compressed data between them. The
    // preview of such a damaged file should be nothing, but it comes out grey: libjpeg only
    // warns about data that ends early, and the reader fails on errors alone. Kept as a seed,
    // so that every run reads it, until that is settled.
    const std::string whole = fileBytes(scratch / "camera.jpeg");
    // 0xFFDA is the JPEG start-of-scan marker. The next two bytes are the segment's big-endian
    // length, which counts those two bytes themselves.
    const std::size_t scan = whole.find("\xff\xda");
    // data is the offset of the first byte of compressed data. For example, a marker at offset 600
    // with a length of 12 gives 600 + 2 + 12 = 614. Everything from there on is dropped and an
    // end-of-image marker is appended.
    const std::size_t data = scan + 2 +
                             (static_cast<unsigned char>(whole.at(scan + 2)) << 8 |
                              static_cast<unsigned char>(whole.at(scan + 3)));
    seeds.emplace_back("scan-without-data.jpg",
                       photoSeed("jpg", whole.substr(0, data) + "\xff\xd9"));
    // CMYK without its profile, which alone would be a megabyte; the reader has a generic one.
    solid(16, 12, {20, 140, 200})
        .icc_transform("cmyk", vips::VImage::option()->set("input_profile", "srgb"))
        .write_to_file((scratch / "cmyk.jpg").c_str(), vips::VImage::option()->set("strip", true));
    add("cmyk", scratch / "cmyk.jpg");
    // Codings libjpeg reads though cameras seldom write them, each with decoding paths of its
    // own: a scan per component (and a file whose later scans never came), progressive scans,
    // arithmetic coding.
    const std::pair<const char*, std::string> codings[] = {
        {"scan-per-component", jpegCoded(JpegCoding::scanPerComponent)},
        {"first-scan-only", firstScanOnly(jpegCoded(JpegCoding::scanPerComponent))},
        {"progressive", jpegCoded(JpegCoding::progressive)},
        {"arithmetic", jpegCoded(JpegCoding::arithmetic)},
    };
    // These seeds are built in memory rather than through the scratch folder. Each is labelled
    // with the jpg extension byte.
    for (const auto& [name, bytes] : codings) {
        seeds.emplace_back(std::string(name) + ".jpg", photoSeed("jpg", bytes));
    }

    writePhoto(photoLike(32, 24), scratch / "profiled.png",
               {.format = PhotoFormat::png,
                .orientation = 6,
                .iccProfile = adobeRgbProfile(),
                .exif = camera});
    add("adobe-rgb-camera-orientation-6", scratch / "profiled.png");
    writeHalfTransparent(scratch / "alpha.png", 16, 8, {20, 200, 40}, false);
    add("half-transparent", scratch / "alpha.png");
    writeHalfTransparent(scratch / "alpha16.png", 16, 8, {20, 200, 40}, true);
    add("half-transparent-16-bit", scratch / "alpha16.png");
    writeFlat(scratch / "grey.png", 12, 12, {30});
    add("grey", scratch / "grey.png");
    // What a PNG says in chunks of its own: text of every kind, density and declared colours.
    const auto word = [](std::uint32_t v) {
        // Each value becomes four big-endian bytes, the way PNG chunk fields are stored. The eight
        // values below therefore make the 32-byte body of the cHRM chunk.
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    std::string chromaticities;
    for (const std::uint32_t v : {34570, 35850, 64000, 33000, 21000, 71000, 15000, 6000}) {
        chromaticities += word(v);
    }
    seeds.emplace_back(
        "text-density-gamma.png",
        photoSeed("png", flatPng({40, 90, 160},
                                 pngChunk("gAMA", word(100000)) + pngChunk("cHRM", chromaticities) +
                                     pngChunk("pHYs", word(11811) + word(11811) + '\1') +
                                     pngChunk("tEXt", std::string("Author\0Jos\xe9", 11)) +
                                     pngChunk("zTXt", std::string("Description\0\0", 13) +
                                                          deflated("A pier at dawn")) +
                                     pngChunk("iTXt", std::string("Copyright\0\1\0en\0\0", 16) +
                                                          deflated("\xc2\xa9 Jane")) +
                                     pngChunk("tEXt", std::string("Creation Time\0"
                                                                  "Sat, 01 Jun 2024 10:20:30 GMT",
                                                                  43)))));

    writePhoto(cornerBlocks(24, 16, 4), scratch / "turned.tif",
               {.format = PhotoFormat::tiff, .orientation = 8, .exif = camera});
    add("camera-orientation-8", scratch / "turned.tif");
    writeHalfTransparent(scratch / "alpha16.tiff", 16, 8, {200, 40, 20}, true);
    add("half-transparent-16-bit", scratch / "alpha16.tiff");
    writeFlat(scratch / "grey.tif", 12, 12, {200});
    add("grey", scratch / "grey.tif");
    // Photoshop resources (a copyright flag and a URL) in their tag, GPS without its version.
    writePhoto(cornerBlocks(16, 12, 4), scratch / "resources.tif",
               {.format = PhotoFormat::tiff,
                .exif = {{"Exif.Image.ImageResources",
                          "56 66 73 77 4 10 0 0 0 0 0 1 1 0 56 66 73 77 4 11 0 0 0 0 0 4 104 "
                          "116 116 112"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "N"}}});
    add("photoshop-resources-gps", scratch / "resources.tif");

    writeHeic(scratch / "camera.heic", 32, 24);
    add("exif-orientation-6-xmp-profile", scratch / "camera.heic");
    writePhoto(cornerBlocks(24, 16, 4), scratch / "turned.heif",
               {.format = PhotoFormat::heic, .orientation = 6, .quality = 50});
    add("orientation-6", scratch / "turned.heif");
    return seeds;
}

// The mark target reads SVG text, so these seeds are files rather than photo inputs, and none has
// an extension byte.
std::vector<std::pair<std::string, std::string>> markSeeds(const fs::path& scratch) {
    // A tiny picture for a mark that embeds one, as data: URLs are the only images a mark may
    // carry.
    writeFlat(scratch / "dot.png", 4, 4, {255, 0, 0});
    const std::string png = fileBytes(scratch / "dot.png");
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // A small base64 encoder. Each group of three bytes becomes 24 bits and then four 6-bit
    // digits. Bytes past the end read as zero.
    for (std::size_t i = 0; i < png.size(); i += 3) {
        const auto byte = [&](std::size_t k) {
            return k < png.size() ? static_cast<unsigned char>(png[k]) : 0u;
        };
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (std::size_t k = 0; k < 4; ++k) {
            // A group with r real bytes emits r + 1 digits and pads the rest with '='. For
            // example, a 70-byte file ends with the group at 69, which holds one byte, so it gives
            // two digits and two '='.
            base64 += i + k <= png.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }

    // Every SVG seed below begins with this opening tag and its namespace, then adds its own
    // attributes and content.
    const std::string open = R"svg(<svg xmlns="http://www.w3.org/2000/svg" )svg";
    // Between them the seeds cover a viewBox, physical units, transforms, currentColor,
    // percentages, a style sheet, text, gradients, filters, use references, an embedded data:
    // image and a Latin-1 declaration with a non-UTF-8 byte.
    return {
        {"white-rectangle.svg", rectangleSvg(120, 40)},
        {"red-rectangle.svg", rectangleSvg(10, 30, "#c03020")},
        {"view-box.svg", open + R"svg(viewBox="0 0 200 50"><path d="M0 0 L200 0 L100 50 Z" )svg"
                                R"svg(fill="#FFF"/><circle cx="20" cy="20" r="10" fill="none" )svg"
                                R"svg(stroke="white"/></svg>)svg"},
        {"style-fill.svg", open + R"svg(width="3cm" height="1in"><g transform="rotate(10)">)svg"
                                  R"svg(<rect x="1" y="1" width="50" height="20" )svg"
                                  R"svg(style="fill: #000000; opacity: .5"/></g></svg>)svg"},
        {"current-color.svg",
         open + R"svg(width="64" height="64" viewBox="0 0 8 8">)svg"
                R"svg(<rect width="8" height="8" fill="currentColor"/></svg>)svg"},
        {"percent-size.svg", open + R"svg(width="100%" height="50%" viewBox="0 0 40 20">)svg"
                                    R"svg(<ellipse cx="20" cy="10" rx="20" ry="10"/></svg>)svg"},
        {"style-sheet.svg", open +
                                R"svg(width="30" height="10"><style>.a { fill: black }</style>)svg"
                                R"svg(<rect class="a" width="30" height="10"/></svg>)svg"},
        {"text.svg", open + R"svg(width="80" height="20"><text x="0" y="15" font-size="14" )svg"
                            R"svg(fill="white">Orvane ©</text></svg>)svg"},
        {"reuse-gradient-blur.svg",
         open +
             R"svg(xmlns:xlink="http://www.w3.org/1999/xlink" width="60" height="30"><defs>)svg"
             R"svg(<linearGradient id="g"><stop offset="0" stop-color="#fff"/><stop )svg"
             R"svg(offset="1" stop-color="#000" stop-opacity="0"/></linearGradient><filter )svg"
             R"svg(id="f"><feGaussianBlur stdDeviation="2"/></filter><rect id="r" width="20" )svg"
             R"svg(height="20" fill="url(#g)"/></defs><use xlink:href="#r" x="5" y="5" )svg"
             R"svg(filter="url(#f)"/><use href="#r" x="30" y="5"/></svg>)svg"},
        {"embedded-picture.svg",
         open +
             R"svg(width="8" height="8"><image width="8" height="8" href="data:image/png;base64,)svg" +
             base64 + R"svg("/></svg>)svg"},
        {"latin-1.svg", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + open +
                            "width=\"10\" height=\"10\"><!-- caf\xe9 --><rect width=\"10\" "
                            "height=\"10\" fill=\"white\"/></svg>"},
    };
}

std::vector<std::pair<std::string, std::string>> placementSeeds() {
    std::vector<std::pair<std::string, std::string>> seeds;
    int n = 0;
    // The stored seeds go through toJson, so they match the format the engine writes. They include
    // extremes such as -3, 1e300, 0 and 1e-300. The hand-written seeds after them vary key order,
    // spacing, exponent notation and unknown keys, leave out color, and give a number as a string.
    for (const Placement& placement : {
             Placement{},
             Placement{0.5, 0.5, 1, 100, MarkColor::invert},
             Placement{0.125, 0.875, 0.3333333333333333, 2.5, MarkColor::black},
             Placement{-3, 1e300, 0, 1e-300, MarkColor::white},
         }) {
        // The counter starts at zero and is pre-incremented, so the names run stored-1.json to
        // stored-4.json.
        seeds.emplace_back("stored-" + std::to_string(++n) + ".json", *placement.toJson());
    }
    seeds.emplace_back("spaced.json", R"({ "color" : "auto", "sizePercent": 22.0, )"
                                      R"("opacity": 7e-1, "centerY": 0.92, "centerX": 0.84, )"
                                      R"("extra": [null, true, {"a": "\u00e9"}] })");
    seeds.emplace_back("missing-color.json",
                       R"({"centerX":0.5,"centerY":0.5,"opacity":1,"sizePercent":20})");
    seeds.emplace_back("string-number.json",
                       R"({"centerX":"0.5","centerY":0.5,"opacity":1,"sizePercent":20,)"
                       R"("color":"white"})");
    return seeds;
}

std::vector<std::pair<std::string, std::string>> namingSeeds() {
    // Run length and position, then pattern, name, EXIF date-time and folder, NUL separated.
    const auto seed = [](std::uint32_t count, std::uint32_t index, std::string_view text) {
        std::string bytes(8, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>(count >> (8 * i));
            bytes[4 + i] = static_cast<char>(index >> (8 * i));
        }
        return bytes + std::string(text);
    };
    using namespace std::string_view_literals;
    return {
        {"name-n", seed(12, 3,
                        "{name} {n}\0IMG_0042\0"
                        "2024:05:17 10:22:31\0Trip"sv)},
        {"date-n", seed(1500, 999,
                        "{date} {n}\0DSC_1\0"
                        "2024:05:17 10:22:31\0Trip"sv)},
        {"undated", seed(2, 0, "{date}/{folder}:{name}\0photo\0\0Holiday 2024"sv)},
        {"blank", seed(1, 0, "   \0  \0"sv)},
        {"tokens-in-names", seed(100, 99,
                                 "{name}{name}{n}\0{date}{folder}\0"
                                 "{n}:{n}:{n}\0{name}"sv)},
        {"unicode", seed(3, 1,
                         "Été {n} — {name}\0Ωmega\0"
                         "2024:12:31 23:59:59\0Fotos für Oma"sv)},
    };
}

// Path data for the svg_path target. It covers implicit coordinate pairs after a move, signed and
// exponent numbers run together such as .5.5, numbers after a close, mixed separators including
// tab, CR and a no-break space, and a cubic command between lines.
std::vector<std::pair<std::string, std::string>> pathSeeds() {
    return {
        {"triangle", "M0 0 L10 0 L10 10 Z"},
        {"pairs-after-move", "M0,0 10,0 10,10 z"},
        {"quadratic", "M0 0 Q5 10 10 0 Q 15 -10 20 0"},
        {"numbers", "M-1.5e1 +.5 L1E1 -0.25 L.5.5 L1e+2,1e-2"},
        {"close-then-numbers", "M0 0 L10 0 Z 5 5"},
        {"separators", "M 1\t2\n\rL\u00a03 4 , 5 6"},
        {"stop-at-unknown", "M0 0 L10 0 C1 2 3 4 5 6 L20 20"},
    };
}

void writeSeeds(const fs::path& folder,
                const std::vector<std::pair<std::string, std::string>>& seeds) {
    // Each seed's name is used directly as its file name inside the target's folder.
    for (const auto& [name, bytes] : seeds) {
        writeBytes(folder / name, bytes);
    }
}

} // namespace

// Exits with 2 on a wrong argument count and with 1 on any std::exception thrown while writing.
// Each target's folder is created by writeBytes as its first seed is written, so SEEDS itself need
// not exist beforehand.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds SEEDS\n";
        return 2;
    }
    try {
        const fs::path seeds = argv[1];
        // The generated photos are written here before their bytes are read back. It sits beside
        // the target folders, and it is removed only when every target succeeded, so a failed run
        // leaves it in place.
        const fs::path scratch = seeds / ".scratch";
        fs::create_directories(scratch);
        // The photo seeds are built once and the same list goes to all three photo-reading
        // targets. Each seed already carries its leading extension byte.
        const auto photos = photoSeeds(scratch);
        writeSeeds(seeds / "photo", photos);
        writeSeeds(seeds / "metadata", photos);
        writeSeeds(seeds / "jpeg_lossless", photos);
        writeSeeds(seeds / "mark", markSeeds(scratch));
        writeSeeds(seeds / "placement", placementSeeds());
        writeSeeds(seeds / "file_naming", namingSeeds());
        writeSeeds(seeds / "svg_path", pathSeeds());
        fs::remove_all(scratch);
    } catch (const std::exception& error) {
        std::cerr << "fuzz_seeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
