/*
 * Tests Mark, which is built from an SVG file path (or a path plus bytes already read), exposes
 * facts such as aspect and whether it can be recoloured, and hands out one image per MarkColor.
 * Helpers in the anonymous namespace build small SVG documents as strings. Each test writes them
 * into a TempDir, constructs a Mark, and then checks its facts, whether the image handles it
 * returns are the same, or the premultiplied RGBA pixels those images rasterize to. The tests also
 * cover error messages and file-system errors, UTF-8 repair of the text, and refusal to load local
 * files.
 */
#include "engine/mark/Mark.h"

#include "support/HostileFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

using orvane::Mark;
using orvane::MarkColor;
using orvane::MarkError;
using orvane::MarkImage;
using orvane::Rect;
using orvane::Size;
using orvane::test::TempDir;

namespace {

// The attributes are spliced in right after the namespace declaration, so callers pass
// space-separated attribute text; an empty body gives an empty root element.
std::string svg(std::string_view attributes, std::string_view body = "") {
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + std::string(attributes) +
           ">" + std::string(body) + "</svg>";
}

// A 10x10 mark, a filled square in the given colour.
std::string square(std::string_view fill) {
    return svg(R"(width="10" height="10")",
               R"(<rect width="10" height="10" fill=")" + std::string(fill) + R"("/>)");
}

// The premultiplied RGBA pixel at the centre of the mark rendered 20 pixels wide.
std::array<int, 4> centrePixel(const MarkImage& image) {
    const auto raster = image.rasterize({0, 0, 20, 20});
    // Each pixel is four bytes, so offset 10 * 4 is column 10 of row 10, the middle of the 20 by
    // 20 raster.
    const std::uint8_t* p = raster.pixels.row(10) + 10 * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Nested entities that would expand to a billion copies of one word.
std::string laughs() {
    std::string entities = R"(<!ENTITY l0 "lol">)";
    // Entity l0 is one word, and each later entity is ten references to the one before it, so l1
    // is 10 copies, l2 is 100, and l9 is 10^9.
    for (int i = 1; i < 10; ++i) {
        std::string expansion;
        for (int k = 0; k < 10; ++k) {
            expansion += "&l" + std::to_string(i - 1) + ";";
        }
        entities += "<!ENTITY l" + std::to_string(i) + " \"" + expansion + "\">";
    }
    // The entities sit in an internal DTD subset and only l9 is referenced; the loader has to
    // refuse this document rather than expand it.
    return "<!DOCTYPE svg [" + entities + "]>" +
           svg(R"(width="9" height="9")", "<text>&l9;</text>");
}

} // namespace

TEST(Mark, RecolorabilityAndSilhouettesFollowWhatTheMarkDraws) {
    // A disc of radius 8 and a ring 4 wide around it at radius 15, on a 40 by 40 mark drawn at
    // one pixel a unit; either may be left out.
    const auto logo = [](std::string_view disc, std::string_view ring = {},
                         std::string_view head = {}) {
        std::string body(head);
        if (!disc.empty()) {
            body += R"(<circle cx="20" cy="20" r="8" )" + std::string(disc) + "/>";
        }
        if (!ring.empty()) {
            body += R"(<circle cx="20" cy="20" r="15" stroke-width="4" fill="none" )" +
                    std::string(ring) + "/>";
        }
        return svg(R"(width="40" height="40")", body);
    };
    // want is the expected supportsColor. The true cases draw in pure white or pure black alone,
    // at any opacity and however the colour is written. The false ones mix colours, use a grey, or
    // draw nothing.
    const struct {
        const char* name;
        std::string text;
        bool want;
    } cases[] = {
        {"fill attribute", logo(R"(fill="#ffffff")"), true},
        {"stroke only", logo({}, R"(stroke="#fff")"), true},
        {"fill and stroke ring", logo(R"(fill="#fff")", R"(stroke="#FFF")"), true},
        {"style attribute", logo(R"(style="fill:#fff")", R"(style="stroke: white")"), true},
        {"class in a style sheet",
         logo(R"(class="ink")", R"(class="line")",
              "<style>.ink { fill: #fff } .line { stroke: rgb(255, 255, 255) }</style>"),
         true},
        {"rgb() in percentages", logo("fill=\"rgb(100%,100%,100%)\""), true},
        {"rgb() with spaces", logo("fill=\"rgb(255 255 255)\""), true},
        {"hsl()", logo("fill=\"hsl(0,0%,100%)\"", "stroke=\"hsl(120, 50%, 100%)\""), true},
        {"named white", logo(R"(fill="white")", R"(stroke="white")"), true},
        {"named black", logo(R"(fill="black")", R"(stroke="black")"), true},
        {"single quotes", logo("fill='#000'", "stroke='#000000'"), true},
        {"no fill: black by default", logo(R"(id="disc")"), true},
        {"currentColor", logo(R"(fill="currentColor")", R"(stroke="currentColor")"), true},
        {"currentColor set white", logo(R"(color="white" fill="currentColor")"), true},
        {"half-transparent white", logo(R"(fill="#fff" fill-opacity="0.5")"), true},
        {"white fading out",
         logo("fill=\"url(#fade)\"", {},
              R"(<linearGradient id="fade"><stop stop-color="#fff"/>)"
              R"(<stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient>)"),
         true},
        {"two colours", logo(R"(fill="#1d3c6e")", R"(stroke="#e8a33d")"), false},
        {"grey", logo(R"(fill="#808080")", R"(stroke="#808080")"), false},
        {"light grey", logo(R"(fill="#e0e0e0")"), false},
        {"white with a black stroke", logo(R"(fill="#fff" stroke="#000" stroke-width="2")"), false},
        {"white and black", logo(R"(fill="#fff")", R"(stroke="#000")"), false},
        {"currentColor set red", logo(R"(color="red" fill="currentColor")"), false},
        {"nothing drawn", logo(R"(fill="none")"), false},
    };
    TempDir dir;
    const Rect rect{0, 0, 40, 40};
    // Every case overwrites the same mark.svg, and the Mark reads it when constructed, so the
    // cases do not see each other's files.
    for (const auto& c : cases) {
        Mark mark(dir.write("mark.svg", c.text));
        EXPECT_EQ(mark.facts().supportsColor, c.want) << c.name;
        if (!c.want) {
            continue;
        }
        // Each silhouette is its colour wherever the artwork has coverage, with that coverage.
        const auto artwork = MarkImage(c.text).rasterize(rect);
        // White silhouettes are compared against level 255 and black ones against 0.
        for (const auto& [color, level] :
             {std::pair{MarkColor::white, 255}, std::pair{MarkColor::black, 0}}) {
            const auto raster = mark.image(color)->rasterize(rect);
            ASSERT_EQ(raster.pixels.width, 40) << c.name;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const int alpha = artwork.pixels.row(y)[x * 4 + 3];
                    // Premultiplied: the colour channels scale with coverage, so half-covered
                    // white (alpha 128) expects 255 * 128 / 255 = 128, while black stays 0 at any
                    // alpha.
                    const int shade = level * alpha / 255;
                    const std::uint8_t* p = raster.pixels.row(y) + x * 4;
                    ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                              (std::array<int, 4>{shade, shade, shade, alpha}))
                        << c.name << " " << orvane::rawValue(color) << " at " << x << "," << y;
                }
            }
        }
        // The shapes the comparison covered are there: the disc's centre, or the ring's top.
        const auto alphaAt = [&](int x, int y) { return artwork.pixels.row(y)[x * 4 + 3]; };
        // The disc has radius 8 about (20, 20), and the ring's stroke spans radii 13 to 17, so
        // (20, 4) lies inside the ring; at least one shape must be solidly drawn or the pixel
        // comparison above proves nothing.
        EXPECT_GT(std::max(alphaAt(20, 20), alphaAt(20, 4)), 100) << c.name;
        // (20, 10) is 10 units from the centre, outside the disc and inside the ring's inner edge,
        // so it has no coverage.
        EXPECT_EQ(alphaAt(20, 10), 0) << c.name << ": between the disc and the ring";
    }
}

TEST(Mark, RecolorableMarkRendersWhiteForEveryModeButBlack) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", square("currentColor")));
    ASSERT_TRUE(mark.facts().supportsColor);

    const auto white = mark.image(MarkColor::white);
    // These compare the returned handles, not pixels: automatic and invert share the white image,
    // and asking for black twice gives the same handle.
    EXPECT_EQ(mark.image(MarkColor::automatic), white);
    EXPECT_EQ(mark.image(MarkColor::invert), white);
    EXPECT_EQ(mark.image(MarkColor::white), white);
    const auto black = mark.image(MarkColor::black);
    EXPECT_NE(black, white);
    EXPECT_EQ(mark.image(MarkColor::black), black);

    // The 10 by 10 square fills the whole 20 pixel raster, so the centre is fully opaque.
    EXPECT_EQ(centrePixel(*white), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(centrePixel(*black), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(Mark, MarkThatIsNotRecolorableKeepsItsOwnColoursInEveryMode) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", square("#f00")));
    ASSERT_FALSE(mark.facts().supportsColor);
    const auto image = mark.image(MarkColor::black);
    // Without recolouring, every mode returns the one image that black returned, and it keeps the
    // square's own red.
    for (MarkColor color : orvane::allMarkColors) {
        EXPECT_EQ(mark.image(color), image);
    }
    EXPECT_EQ(centrePixel(*image), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(Mark, AspectAndSizeComeFromTheSvgOrItsViewBox) {
    const struct {
        const char* attributes;
        Size size;
    } cases[] = {
        {R"(width="200" height="100")", {200, 100}},
        {R"(viewBox="0 0 30 60")", {30, 60}},
        {R"(width="100%" height="50%" viewBox="0 0 40 10")", {40, 10}},
        {R"(width="2in" height="1in")", {192, 96}},
        {R"(width="10" height="5" viewBox="0 0 100 100")", {10, 5}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Mark mark(dir.write("mark.svg", svg(c.attributes, R"(<rect width="1" height="1"/>)")));
        EXPECT_DOUBLE_EQ(mark.facts().aspect, c.size.width / c.size.height) << c.attributes;
        EXPECT_EQ(mark.image(MarkColor::white)->intrinsicSize(), c.size) << c.attributes;
    }
}

TEST(Mark, ATwinDrawsTheBytesItsMarkWasReadFromWhateverTheFileBecame) {
    TempDir dir;
    const auto file = dir.write("mark.svg", svg(R"(width="200" height="100")",
                                                R"(<rect width="200" height="100" fill="#fff"/>)"));
    const Mark mark(file);
    // The file is overwritten after the Mark has read it, with a different shape, size and colour;
    // the twin must ignore this.
    dir.write("mark.svg",
              svg(R"(width="50" height="100")", R"(<rect width="50" height="100" fill="red"/>)"));
    const auto twin = mark.twin();
    EXPECT_EQ(twin->path(), file);
    // An aspect of 2 and recolourability both come from the white 200 by 100 rectangle first read,
    // not from the red 50 by 100 one now on disk.
    EXPECT_DOUBLE_EQ(twin->facts().aspect, 2);
    EXPECT_TRUE(twin->facts().supportsColor);
    EXPECT_EQ(twin->svgText(), mark.svgText());
    // Its own document, for another thread to draw with.
    EXPECT_NE(twin->image(MarkColor::black), mark.image(MarkColor::black));
    const orvane::Bitmap drawn = twin->image(MarkColor::black)->rasterize({0, 0, 20, 10}).pixels;
    ASSERT_EQ(drawn.width, 20);
    // This is the alpha of the first pixel of row 5; the rectangle read covered the whole mark, so
    // that pixel is opaque.
    EXPECT_EQ(drawn.row(5)[3], 255); // drawn over the whole rectangle, as the mark read was
}

TEST(Mark, BytesThatAreNotAnSvgImageGiveTheSentence) {
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"notes.svg", "These are my notes, not a drawing.\n"},
        {"empty.svg", ""},
        {"broken.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10"><rect></svg>)"},
        {"sizeless.svg", svg("", R"(<rect width="1" height="1"/>)")},
        {"flat.svg", svg(R"(width="10" height="0")")},
        {"logo.final.svg", "\x89PNG\r\n\x1a\n"},
        {"laughs.svg", laughs()},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto file = dir.write(c.name, c.contents);
        // Read from the file, or given its bytes as they were read elsewhere.
        for (const bool given : {false, true}) {
            try {
                const Mark mark = given ? Mark(file, c.contents) : Mark(file);
                // Reaching this line means the constructor did not throw.
                ADD_FAILURE() << c.name << " loaded";
            } catch (const MarkError& error) {
                // The message names the file by its name alone, for example "Could not read
                // notes.svg as an SVG."
                EXPECT_EQ(std::string(error.what()),
                          "Could not read " + std::string(c.name) + " as an SVG.");
                EXPECT_EQ(error.path(), file);
            }
        }
    }
}

TEST(Mark, UnreadableFileGivesTheFileSystemError) {
    TempDir dir;
    const struct {
        std::filesystem::path file;
        std::errc want;
    } cases[] = {
        {dir / "missing.svg", std::errc::no_such_file_or_directory},
        {dir.path(), std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        try {
            Mark mark(c.file);
            ADD_FAILURE() << c.file << " loaded";
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.code(), c.want) << c.file;
            EXPECT_EQ(error.path1(), c.file);
        }
    }
}

TEST(Mark, TextIsRepairedUtf8WhileTheImageLoadsFromTheBytes) {
    // Declared Latin-1, so the renderer accepts every byte, while the text is read as UTF-8.
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
        svg(R"(width="4" height="2")", "<!-- caf\xC3\xA9 \xFF \xE2\x82x \xED\xA0\x80 \xC0\xAF "
                                       "\xF0\x9F\x98\x80 \xF4\x90 -->");
    TempDir dir;
    Mark mark(dir.write("latin.svg", bytes));
    // Width 4 over height 2 shows that the image still parsed from the raw bytes.
    EXPECT_EQ(mark.facts().aspect, 2);
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_NE(mark.svgText().find("<!-- caf\xC3\xA9 " + fffd + " " + fffd + "x " + fffd + fffd +
                                  fffd + " " + fffd + fffd + " \xF0\x9F\x98\x80 " + fffd + fffd +
                                  " -->"),
              std::string::npos)
        << mark.svgText();
}

TEST(Mark, SvgCannotPullInLocalFiles) {
    TempDir dir;
    const std::string red = square("#ff0000");
    const auto redFile = dir.write("red.svg", red);
    const auto fragment = dir.write("red.xml", R"(<rect xmlns="http://www.w3.org/2000/svg" )"
                                               R"(width="20" height="20" fill="#ff0000"/>)");
    // This builds a file URL from the absolute path of a real SVG that would paint the whole mark
    // red.
    const std::string redUrl = "file://" + redFile.string();
    const std::string size = R"(width="20" height="20")";
    const auto image = [&](const std::string& href) {
        return svg(size + R"( xmlns:xlink="http://www.w3.org/1999/xlink")",
                   R"(<image width="20" height="20" )" + href + "/>");
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"image by file URL", image(R"(href=")" + redUrl + R"(")")},
        {"image by absolute path", image(R"(xlink:href=")" + redFile.string() + R"(")")},
        {"image by relative path", image(R"(href="red.svg")")},
        {"external entity", R"(<!DOCTYPE svg [<!ENTITY red SYSTEM "file://)" + fragment.string() +
                                R"(">]>)" + svg(size, "&red;")},
        {"XInclude",
         svg(size + R"( xmlns:xi="http://www.w3.org/2001/XInclude")",
             R"(<xi:include href="file://)" + fragment.string() + R"(" parse="xml"/>)")},
    };
    for (const auto& c : cases) {
        std::optional<Mark> mark;
        try {
            mark.emplace(dir.write("mark.svg", c.text));
        } catch (const MarkError&) {
            continue; // refusing the whole file is as good
        }
        const auto raster = mark->image(MarkColor::black)->rasterize({0, 0, 20, 20});
        ASSERT_FALSE(raster.pixels.empty()) << c.name;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Any coverage at all would mean the local file was pulled in; the mark must stay
                // fully transparent.
                ASSERT_EQ(raster.pixels.row(y)[x * 4 + 3], 0) << c.name << " at " << x << "," << y;
            }
        }
    }

    // The same picture embedded as data does show: the refusals above are not a rendering gap.
    Mark embedded(dir.write("mark.svg", image(R"(href="data:image/svg+xml;base64,)" +
                                              orvane::test::base64(red) + R"(")")));
    EXPECT_EQ(centrePixel(*embedded.image(MarkColor::black)), (std::array<int, 4>{255, 0, 0, 255}));
}
