#include "engine/mark/Mark.h"

#include "engine/PlacementGeometry.h"
#include "support/HostileFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using orvane::Mark;
using orvane::MarkColor;
using orvane::MarkError;
using orvane::MarkImage;
using orvane::Placement;
using orvane::Rect;
using orvane::Size;
using orvane::test::TempDir;

namespace {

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
    const std::uint8_t* p = raster.pixels.row(10) + 10 * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Nested entities that would expand to a billion copies of one word.
std::string laughs() {
    std::string entities = R"(<!ENTITY l0 "lol">)";
    for (int i = 1; i < 10; ++i) {
        std::string expansion;
        for (int k = 0; k < 10; ++k) {
            expansion += "&l" + std::to_string(i - 1) + ";";
        }
        entities += "<!ENTITY l" + std::to_string(i) + " \"" + expansion + "\">";
    }
    return "<!DOCTYPE svg [" + entities + "]>" +
           svg(R"(width="9" height="9")", "<text>&l9;</text>");
}

} // namespace

TEST(Mark, RecolorabilityFollowsTheDeclaredFills) {
    const struct {
        const char* name;
        std::string text;
        bool want;
    } cases[] = {
        {"white word and upper-case short hex mix",
         R"(<path fill="white"/><path style="fill: #FFF"/>)", true},
        {"all black, attribute and style forms",
         R"(<path fill = "black"/><path style="stroke:red;fill:#000000"/><path fill="#000F"/>)",
         true},
        {"white and black mixed", R"(<path fill="#fff"/><path fill="#000"/>)", false},
        {"only none", R"(<path fill="none" stroke="#000"/>)", false},
        {"no fill at all", R"(<path d="M0 0h1v1z"/>)", false},
        {"none does not spoil white", R"(<path fill="none"/><path fill="#ffffff"/>)", true},
        {"stroke currentColor", R"(<path stroke="currentColor"/>)", true},
        {"currentColor wins over a mix",
         R"(<g color="red"><path fill="#fff"/><path fill="#000"/><path fill="currentColor"/></g>)",
         true},
        {"single quotes are not seen", R"(<path fill='#000'/>)", false},
        {"single-quoted colour beside black", R"(<path fill='#123456'/><path fill="black"/>)",
         true},
        {"other letter case of a word is not seen", R"(<path fill="White"/>)", false},
        {"opaque eight-digit white", R"(<path fill="#ffffffff"/><path fill="#FFFF"/>)", true},
        {"opaque eight-digit black", R"(<path fill="#000000ff"/>)", true},
        {"half-transparent white", R"(<path fill="#ffffff80"/>)", false},
        {"other eight-digit value", R"(<path fill="#000000fe"/>)", false},
        {"other colour", R"(<path fill="#fff"/><path fill="#fffffe"/>)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mark::isRecolorable(c.text), c.want) << c.name;
    }
}

TEST(Mark, RecolorReplacesOnlyTheValues) {
    const struct {
        std::string in, color, want;
    } cases[] = {
        {R"(<a fill="white"/><b style="fill: #FFF"/>)", "#000000",
         R"(<a fill="#000000"/><b style="fill: #000000"/>)"},
        // Values of different lengths in a row: earlier positions must stay right.
        {R"(<a fill="#fff"/><b fill = "white"/><c fill="#ffffffff"/><d style="fill:#FFF;x:y"/>)",
         "#000000",
         R"(<a fill="#000000"/><b fill = "#000000"/><c fill="#000000"/><d style="fill:#000000;x:y"/>)"},
        {R"(<a fill="none" stroke="currentColor"/><b style="fill:none;stroke:currentColor"/>)",
         "#ffffff", R"(<a fill="none" stroke="#ffffff"/><b style="fill:none;stroke:#ffffff"/>)"},
        {R"(<a fill="currentColor"/><b fill='#000'/><c fill="black"/>)", "#ffffff",
         R"(<a fill="#ffffff"/><b fill='#000'/><c fill="#ffffff"/>)"},
        {R"(<a fill="NONE"/>)", "#ffffff", R"(<a fill="NONE"/>)"},
        {"no fills here", "#ffffff", "no fills here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mark::recolor(c.in, c.color), c.want) << c.in;
    }
}

TEST(Mark, RecolorableMarkRendersWhiteForEveryModeButBlack) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", square("currentColor")));
    ASSERT_TRUE(mark.supportsColor());

    const auto white = mark.image(MarkColor::white);
    EXPECT_EQ(mark.image(MarkColor::automatic), white);
    EXPECT_EQ(mark.image(MarkColor::invert), white);
    EXPECT_EQ(mark.image(MarkColor::white), white);
    const auto black = mark.image(MarkColor::black);
    EXPECT_NE(black, white);
    EXPECT_EQ(mark.image(MarkColor::black), black);

    EXPECT_EQ(centrePixel(*white), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(centrePixel(*black), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(Mark, MarkThatIsNotRecolorableKeepsItsOwnColoursInEveryMode) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", square("#f00")));
    ASSERT_FALSE(mark.supportsColor());
    const auto image = mark.image(MarkColor::black);
    for (MarkColor color : orvane::allMarkColors) {
        EXPECT_EQ(mark.image(color), image);
    }
    EXPECT_EQ(centrePixel(*image), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(Mark, RecolouringThatBreaksTheSvgGivesAnEmptyImage) {
    // currentColor as a namespace prefix: the artwork loads, its recoloured text does not parse.
    TempDir dir;
    Mark mark(dir.write("odd.svg", svg(R"(width="10" height="10" xmlns:currentColor="urn:x")",
                                       R"(<currentColor:note/><rect width="10" height="10"/>)")));
    ASSERT_TRUE(mark.supportsColor());
    for (MarkColor color : {MarkColor::white, MarkColor::black}) {
        const auto image = mark.image(color);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->empty());
        EXPECT_TRUE(image->rasterize({0, 0, 10, 10}).pixels.empty());
    }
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
        EXPECT_DOUBLE_EQ(mark.aspect(), c.size.width / c.size.height) << c.attributes;
        EXPECT_EQ(mark.image(MarkColor::white)->intrinsicSize(), c.size) << c.attributes;
    }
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
        try {
            Mark mark(file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const MarkError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Could not read " + std::string(c.name) + " as an SVG.");
            EXPECT_EQ(error.path(), file);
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
    EXPECT_EQ(mark.aspect(), 2);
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
                ASSERT_EQ(raster.pixels.row(y)[x * 4 + 3], 0) << c.name << " at " << x << "," << y;
            }
        }
    }

    // The same picture embedded as data does show: the refusals above are not a rendering gap.
    Mark embedded(dir.write("mark.svg", image(R"(href="data:image/svg+xml;base64,)" +
                                              orvane::test::base64(red) + R"(")")));
    EXPECT_EQ(centrePixel(*embedded.image(MarkColor::black)), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(Mark, ClampAndSnapMeasureWithTheMarksAspect) {
    TempDir dir;
    Mark mark(dir.write("wide.svg", svg(R"(viewBox="0 0 300 100")", square("#fff"))));
    const Size photo{5000, 2500};
    const Placement far{0.99, 0.99, 0.7, 12, MarkColor::white};
    const Placement clamped = mark.clamped(far, photo);
    EXPECT_EQ(clamped, orvane::geometry::clamped(far, photo, 3));
    EXPECT_NEAR(clamped.centerX, 0.97, 1e-12);
    EXPECT_NEAR(clamped.centerY, 0.98, 1e-12);

    const Placement near{0.54, 0.5, 0.7, 12, MarkColor::white};
    const Placement snapped = mark.snapped(near, photo, 0.1);
    EXPECT_EQ(snapped, orvane::geometry::snapped(near, photo, 3, 0.1));
    EXPECT_NEAR(snapped.centerX, 0.53, 1e-12);
}
