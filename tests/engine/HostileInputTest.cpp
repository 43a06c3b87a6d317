/*
 * Feeds crafted inputs from the support fixtures to photo reading, lossless JPEG stamping, mark
 * loading and file writing. Every input must either work within the limits or be refused with a
 * sentence such as "Could not read NAME." that names only the file, and a refusal must leave no
 * output. Table-driven loops use SCOPED_TRACE to name the failing row. Further tests check the
 * mark complexity counts, the longest file names, and that writeNewFileAtomically does not
 * overwrite a file that appears under its chosen name.
 */
#include "engine/AtomicFile.h"
#include "engine/ExportError.h"
#include "engine/PhotoBytes.h"
#include "engine/jpeg/Lossless.h"
#include "engine/mark/Limits.h"
#include "engine/mark/Mark.h"
#include "engine/mark/MarkError.h"
#include "engine/photo/PhotoReader.h"
#include "engine/stamping/Stamper.h"

#include "support/HostileFixtures.h"
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
namespace photo = orvane::photo;
namespace stamping = orvane::stamping;
using orvane::ExportError;
using orvane::Mark;
using orvane::MarkColor;
using orvane::MarkError;
using orvane::Placement;
using orvane::Size;
using orvane::test::TempDir;

namespace {

using orvane::test::namesIn;

// Any valid placement will do here; only the color is set, to white.
Placement whiteMark() {
    Placement p;
    p.color = MarkColor::white;
    return p;
}

// The temporary stream closes at the end of the statement, so the file is complete before anything
// reads it.
void writePhotoBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

// Each row a generated file: what the reader makes of it, and what stamping it says.
TEST(HostileInput, PhotosAreReadWithinTheirLimitsOrRefusedWithTheirSentence) {
    // preview is the expected size when the long side is reduced to 3000; stamped says whether
    // stamping should succeed.
    const struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<Size> preview; // at 3000 pixels; nothing: no facts and no preview
        bool stamped;
    } cases[] = {
        // Reduced for the preview, the short side would fall below a pixel.
        {"wide.jpg",
         [](const fs::path& f) {
             // Reduced from 30000 to 3000, the short side would be 3 × 3000 / 30000 = 0.3, and the
             // expected value is 1.
             orvane::test::writeFlat(f, 30000, 3, {90, 90, 90});
         },
         Size{3000, 1}, true},
        {"tall.jpg",
         [](const fs::path& f) {
             orvane::test::writeFlat(f, 3, 30000, {90, 90, 90});
         },
         Size{1, 3000}, true},
        {"claims-long.jpg",
         [](const fs::path& f) { writePhotoBytes(f, orvane::test::jpegClaiming(65500, 1)); },
         Size{3000, 1}, true},
        // Decompression bombs: a few bytes claiming gigapixels, refused from the header.
        {"bomb.jpg",
         [](const fs::path& f) { writePhotoBytes(f, orvane::test::jpegClaiming(65000, 65000)); },
         std::nullopt, false},
        {"bomb.png",
         [](const fs::path& f) { writePhotoBytes(f, orvane::test::pngClaiming(100000, 100000)); },
         std::nullopt, false},
        {"chunk.png",
         [](const fs::path& f) {
             // From here on, every row expects no info, no preview and a refusal from stamping.
             writePhotoBytes(f, orvane::test::pngWithOversizedChunk(654'311'591));
         },
         std::nullopt, false},
        {"strips.tif",
         [](const fs::path& f) { writePhotoBytes(f, orvane::test::tiffWithStrips(1, 4'000'000)); },
         std::nullopt, false},
        // Not a photo at all, whatever the name says.
        {"photo.png",
         [](const fs::path& f) {
             // The file holds SVG text that references secret.png; it must be refused rather than
             // drawn.
             writePhotoBytes(f, orvane::test::svgShowingLocalFile("secret.png"));
         },
         std::nullopt, false},
        {"net.jpg", [](const fs::path& f) { writePhotoBytes(f, orvane::test::ppm(8, 8)); },
         std::nullopt, false},
    };
    TempDir dir;
    // What the SVG above would draw if anything rendered it.
    orvane::test::writeFlat(dir / "secret.png", 64, 64, {0, 255, 0});
    Mark mark(dir.write("mark.svg", orvane::test::rectangleSvg(10, 10)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = dir / c.name;
        c.make(photo);
        // info and preview must agree: both present or both absent.
        const auto preview = photo::preview(photo, 3000);
        EXPECT_EQ(photo::info(photo).has_value(), c.preview.has_value());
        ASSERT_EQ(preview.has_value(), c.preview.has_value());
        if (preview) {
            EXPECT_EQ((Size{double(preview->width), double(preview->height)}), *c.preview);
        }
        // Outputs always end in .jpg, so bomb.png would go to out/bomb.jpg. The out folder is not
        // created here, so making it is left to stamp.
        const fs::path output = dir / "out" / (photo.stem().string() + ".jpg");
        try {
            // Only ExportError is caught; any other exception fails the test through gtest.
            stamping::stamp({.photo = photo, .output = output, .placement = whiteMark()}, mark);
            EXPECT_TRUE(c.stamped);
            EXPECT_TRUE(fs::exists(output));
        } catch (const ExportError& error) {
            EXPECT_FALSE(c.stamped);
            // The sentence names the file, not its full path.
            EXPECT_EQ(std::string(error.what()), "Could not read " + std::string(c.name) + ".");
            EXPECT_FALSE(fs::exists(output));
        }
    }
}

// A JPEG names its tables by number; each row names one that is out of range or undefined, in
// one place a decoder reads it. Every path that reads blocks either reads the file or refuses
// it with its sentence, and the preview and both ways of stamping agree.
TEST(HostileInput, JpegsNamingTablesTheyDoNotHaveAreReadOrRefusedOnEveryPath) {
    using Fault = orvane::test::JpegTableFault;
    const struct {
        const char* name;
        Fault fault;
        bool readable;
    } cases[] = {
        // The component's blocks were never coded, so the decoders draw it flat.
        {"quant-unscanned", Fault::quantOfUnscannedComponent, true},
        {"quant-undefined-unscanned", Fault::undefinedQuantOfUnscannedComponent, true},
        {"quant-scanned", Fault::quantOfScannedComponent, false},
        {"quant-definition", Fault::quantDefinition, false},
        {"huffman-definition", Fault::huffmanDefinition, false},
        {"huffman-scan", Fault::huffmanOfScan, false},
        {"huffman-undefined", Fault::undefinedHuffmanOfScan, false},
        {"huffman-progressive", Fault::huffmanOfProgressiveScan, false},
        {"arithmetic-definition", Fault::arithmeticDefinition, false},
    };
    // The lossless path is asked for the top-left 16×16 box and draws nothing into it, so any
    // failure can only come from reading the file's blocks.
    const auto corner = [](int, int) { return orvane::jpeg::Box{0, 0, 16, 16}; };
    const auto leaveAlone = [](orvane::Bitmap&, int, int) {};
    TempDir dir;
    Mark mark(dir.write("mark.svg", orvane::test::rectangleSvg(10, 10)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".jpg";
        const fs::path photo = dir / name;
        writePhotoBytes(photo, orvane::test::jpegWithTableFault(c.fault));
        EXPECT_EQ(photo::preview(photo, 64).has_value(), c.readable);
        // The copy that keeps the photo's blocks cannot name the missing table either: it
        // gives up with its own failure, and stamping takes the decoding path.
        for (int orientation : {1, 6}) {
            EXPECT_THROW(
                orvane::jpeg::stampLosslessly(orvane::PhotoBytes::map(photo).value().bytes(),
                                              orientation, corner, leaveAlone),
                orvane::jpeg::Failure)
                << orientation;
        }
        for (const auto copies : {orvane::JpegCopies::keepOriginal, orvane::JpegCopies::reencode}) {
            const fs::path output = dir / "out" / name;
            // Removed first so an output from the previous mode cannot satisfy the existence
            // checks.
            fs::remove(output);
            try {
                stamping::stamp({.photo = photo,
                                 .output = output,
                                 .placement = whiteMark(),
                                 .jpegCopies = copies},
                                mark);
                EXPECT_TRUE(c.readable);
                EXPECT_TRUE(fs::exists(output));
                // A successful output must itself read back as a photo.
                EXPECT_TRUE(photo::info(output).has_value());
            } catch (const ExportError& error) {
                EXPECT_FALSE(c.readable);
                EXPECT_EQ(std::string(error.what()), "Could not read " + name + ".");
                EXPECT_FALSE(fs::exists(output));
            }
        }
    }
}

TEST(HostileInput, MarksThatCannotBeReadOrDrawnInReasonableTimeGiveTheSentence) {
    TempDir dir;
    // Opening a FIFO for reading waits for a writer, and none ever comes.
    const fs::path fifo = dir / "pipe.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string logo = orvane::test::rectangleSvg(10, 10);
    const struct {
        fs::path file;
    } cases[] = {
        {fifo}, // would block forever
        {"/dev/zero"},
        {"/dev/urandom"},
        {dir.write("padded.svg", logo + std::string(orvane::maxMarkFileBytes, ' '))},
        {dir.write("segments.svg", orvane::test::svgWithSegments(1'000'000))},
        {dir.write("reuse.svg", orvane::test::svgWithNestedReuse(6))},
    };
    // Small files that load at once but that the renderer could not draw: it would abort, run
    // without end, or take gigabytes.
    const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    // The hazards, in order: huge font sizes set directly and through a stylesheet, dashes on a
    // huge circle, a fine dash pattern, a huge turbulence octave count, a 300-wide convolution,
    // and embedded pictures whose own content is oversized.
    const std::string hazards[] = {
        open + R"(<text font-size="1e8">W</text></svg>)",
        open + R"(<style>text { font-size: 1e8px }</style><text>W</text></svg>)",
        open + R"(<circle r="1e30" cx="50" cy="50" stroke="white" stroke-dasharray="1 1"/></svg>)",
        open + R"(<circle r="1e5" stroke="white" style="stroke-dasharray: 0.1"/></svg>)",
        open + R"(<filter id="f"><feTurbulence numOctaves="1000000000"/></filter>)" +
            R"svg(<rect width="10" height="10" filter="url(#f)"/></svg>)svg",
        open + R"(<filter id="f"><feConvolveMatrix order="300" kernelMatrix="1"/></filter>)" +
            R"svg(<rect width="10" height="10" filter="url(#f)"/></svg>)svg",
        open + R"(<image width="9" height="9" href="data:image/png;base64,)" +
            orvane::test::base64(orvane::test::pngClaiming(30000, 30000)) + R"("/></svg>)",
        open + R"(<image width="9" height="9" href="data:image/svg+xml;base64,)" +
            orvane::test::base64(open + R"(<text font-size="1e8">W</text></svg>)") + R"("/></svg>)",
    };
    std::vector<fs::path> files;
    for (const auto& c : cases) {
        files.push_back(c.file);
    }
    for (std::size_t i = 0; i < std::size(hazards); ++i) {
        files.push_back(dir.write("hazard" + std::to_string(i) + ".svg", hazards[i]));
    }
    // Each file must fail in Mark's constructor with MarkError; reaching the next line counts as a
    // failure.
    for (const fs::path& file : files) {
        try {
            Mark mark(file);
            ADD_FAILURE() << file << " loaded";
        } catch (const MarkError& error) {
            // Only the file name appears, so /dev/zero must be named "zero".
            EXPECT_EQ(std::string(error.what()),
                      "Could not read " + file.filename().string() + " as an SVG.");
        }
    }
    // What real marks hold still loads: a logo traced from a picture, colours and names that
    // look like large numbers, dashes, and small embedded pictures.
    const std::string fine[] = {
        orvane::test::svgWithSegments(20'000),
        open + R"(<style>.c1e99 { fill: #2e9999 }</style><rect class="c1e99" width="9" )" +
            R"(height="9" fill="#1e3456" stroke-dasharray="4 2" data-saved="1702739200000" )" +
            R"(xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" )" +
            R"(inkscape:label="layer 20231216093000"/></svg>)",
        open + R"(<image width="9" height="9" href="data:image/png;base64,)" +
            orvane::test::base64(orvane::test::pngClaiming(64, 64)) + R"("/></svg>)",
    };
    // Each text overwrites fine.svg in turn; 20000 segments loads where a million was refused.
    for (const std::string& text : fine) {
        EXPECT_NO_THROW(Mark(dir.write("fine.svg", text))) << text.substr(0, 200);
    }
}

TEST(HostileInput, MarkComplexityCountsWhatTheRendererWouldDraw) {
    const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9">)";
    const struct {
        const char* what;
        std::string svg;
        orvane::MarkComplexity expected;
    } cases[] = {
        {"commands", open + R"(<path d="M0 0 L1 1 H4 V2 C1 1 2 2 3 3 Z"/></svg>)", {6, 2}},
        {"repeated numbers", open + R"(<path d="M0 0 1 1 2 2 l1-1-1.5.5.5.5"/></svg>)", {6, 2}},
        {"points", open + R"(<polygon points="0,0 1,1 2,0 3 1"/><rect/></svg>)", {4, 3}},
        {"reuse",
         open + R"(<defs><path id="p" d="M0 0 L1 1"/></defs><use href="#p"/>)" +
             R"(<use xlink:href="#p"/></svg>)",
         {6, 7}},
        {"entities",
         R"(<!DOCTYPE svg [<!ENTITY p "M0 0 L1 1 L2 2"><!ENTITY q "&p; &p;">]>)" + open +
             R"(<path d="&q;"/></svg>)",
         {6, 2}},
    };
    // Worked cases. In "commands", M L H V C Z give 6 segments, and svg plus path give 2 elements.
    // In "repeated numbers", the extra coordinate pairs count as commands of their own: M with
    // three pairs plus l with three pairs give 6. In "reuse", each use draws the path again, for 6
    // segments and 7 elements. In "entities", q expands to two copies of p's three commands.
    for (const auto& c : cases) {
        const auto measured = orvane::complexityOf(c.svg);
        ASSERT_TRUE(measured.measurable) << c.what;
        EXPECT_EQ(measured.complexity.segments, c.expected.segments) << c.what;
        EXPECT_EQ(measured.complexity.elements, c.expected.elements) << c.what;
    }
    // Loops cannot be measured, and are refused.
    EXPECT_FALSE(orvane::complexityOf(open + R"(<g id="a"><use href="#a"/></g></svg>)").measurable);
    // Two entities that expand into each other.
    EXPECT_FALSE(orvane::complexityOf(R"(<!DOCTYPE svg [<!ENTITY a "&b;"><!ENTITY b "&a;">]>)" +
                                      open + R"(<path d="&a;"/></svg>)")
                     .measurable);
}

TEST(HostileInput, TheLongestLegalNamesAreWritten) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", orvane::test::rectangleSvg(10, 10)));
    for (const std::size_t length : {std::size_t{237}, std::size_t{255}}) {
        // The total length equals `length`: 255 gives 251 'a' plus ".jpg".
        const std::string name = std::string(length - 4, 'a') + ".jpg";
        orvane::test::writeFlat(dir / name, 64, 48, {90, 90, 90});
        const fs::path output = dir / "out" / name;
        EXPECT_EQ(stamping::stamp({.photo = dir / name, .output = output, .placement = whiteMark()},
                                  mark),
                  output)
            << length;
    }
    // out holds exactly the two outputs, each under its input's name.
    EXPECT_EQ(namesIn(dir / "out"), (std::vector<std::string>{std::string(233, 'a') + ".jpg",
                                                              std::string(251, 'a') + ".jpg"}));
}

TEST(HostileInput, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
    TempDir dir;
    const std::string ours = "ours";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(ours.data()),
                                              ours.size());
    // Free: the file takes the name asked for.
    EXPECT_EQ(orvane::writeNewFileAtomically(dir / "a.jpg", {bytes}, [] { return fs::path(); }),
              dir / "a.jpg");
    // Taken, and the first other name offered taken too: each one is tried in turn.
    dir.write("b.jpg", "theirs");
    dir.write("b 2.jpg", "theirs too");
    std::vector<fs::path> offers{dir / "b 2.jpg", dir / "b 3.jpg"};
    std::size_t asked = 0;
    // Offers are handed out in order; asked counts how many times the callback was called.
    EXPECT_EQ(
        orvane::writeNewFileAtomically(dir / "b.jpg", {bytes}, [&] { return offers[asked++]; }),
        dir / "b 3.jpg");
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(orvane::test::fileBytes(dir / "b.jpg"), "theirs");
    EXPECT_EQ(orvane::test::fileBytes(dir / "b 2.jpg"), "theirs too");
    EXPECT_EQ(orvane::test::fileBytes(dir / "b 3.jpg"), "ours");
    // Nothing temporary is left behind.
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"a.jpg", "b 2.jpg", "b 3.jpg", "b.jpg"}));
}
