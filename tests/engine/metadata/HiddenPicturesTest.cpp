// Pictures of the unmarked photo that cameras hide outside the usual places: a copy carries
// none of them, whatever block they are in, and nothing after its own end-of-image marker.
#include "engine/PhotoBytes.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/MetadataCopy.h"
#include "engine/metadata/Pictures.h"
#include "engine/stamping/OutputNames.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes encoded(const char* suffix, int width, int height) {
    ensureVipsStarted();
    void* data = nullptr;
    std::size_t size = 0;
    test::photoLike(width, height, 3).write_to_buffer(suffix, &data, &size);
    Bytes bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

Bytes fileBytes(const fs::path& file) {
    const std::string s = test::fileBytes(file);
    return {s.begin(), s.end()};
}

void append(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The copy is one picture, the stamped one, and nothing follows it; of its header blocks only
// the EXIF block may hold a picture (its fresh thumbnail, drawn from the copy).
void expectOnlyTheStampedPicture(const fs::path& copy) {
    const Bytes bytes = fileBytes(copy);
    const auto found = pictures::find(bytes);
    ASSERT_EQ(found.size(), 1u) << copy;
    EXPECT_EQ(found[0].at, 0u) << copy;
    EXPECT_EQ(found[0].size, bytes.size()) << copy << ": something follows the picture";
    for (const jpeg::Segment& s : segmentsOf(copy)) {
        if (!(s.isApp(1) && s.startsWith({"Exif\0\0", 6}))) {
            EXPECT_FALSE(pictures::holdsPicture(s.payload))
                << copy << ": marker " << int(s.marker) << " holds a picture";
        }
    }
}

} // namespace

TEST(HiddenPictures, NoBlockOfTheCopyHoldsAPictureOfTheUnmarkedPhoto) {
    test::TempDir dir;
    const fs::path photo = dir / "hidden.jpg";
    test::writePhoto(test::photoLike(160, 120), photo,
                     {.exif = {{"Exif.Image.Make", "Orvane Test"}}});
    // A raw picture kept by a camera in segments of its own, split over two of them.
    const Bytes png = encoded(".png", 64, 48);
    const auto half = png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2);
    const std::string_view raw{"RAWPIC\0", 7};
    // Facts in a segment of an unread sort, with no picture, are carried as they stand; those
    // beside a whole picture keep their place with the picture blanked.
    const jpeg::Segment facts = segment(0xe4, {"CAMDATA\0", 8}, {1, 2, 3, 4, 5});
    const Bytes small = encoded(".jpg", 24, 18);
    Bytes beside{9, 8, 7};
    beside.insert(beside.end(), small.begin(), small.end());
    beside.insert(beside.end(), {6, 5});
    const jpeg::Segment vendor = segment(0xe5, {"VENDOR\0", 7}, beside);
    const jpeg::Segment comment = segment(0xfe, "Taken on the ridge", {});
    // An IPTC record with the photographer's name and an object preview, and a resource of
    // its own holding another.
    const Bytes jpegPreview = encoded(".jpg", 48, 36);
    const Bytes byline{0x1c, 0x02, 0x50, 0, 3, 'A', 'n', 'n'};
    Bytes iptc = byline;
    for (const std::uint8_t b : {0x1c, 0x02, 200, 0, 2, 0, 1}) { // the preview's format
        iptc.push_back(b);
    }
    for (const std::uint8_t b : {0x1c, 0x02, 202}) {
        iptc.push_back(b);
    }
    iptc.push_back(static_cast<std::uint8_t>(jpegPreview.size() >> 8));
    iptc.push_back(static_cast<std::uint8_t>(jpegPreview.size()));
    iptc.insert(iptc.end(), jpegPreview.begin(), jpegPreview.end());
    Bytes photoshop = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    for (const auto& r : {resource(0x0404, iptc), resource(0x0422, jpegPreview)}) {
        photoshop.insert(photoshop.end(), r.begin(), r.end());
    }
    // A thermal camera's record file: its header, then raw readings with no signature at all.
    Bytes thermal{'F', 'F', 'F', 0};
    thermal.resize(32, 0);
    thermal[23] = 101; // version 1.01
    thermal[27] = 64;  // the records' directory
    thermal[31] = 3;   // three records
    thermal.resize(4000, 0x5a);
    std::vector<jpeg::Segment> header = segmentsOf(photo);
    header.push_back(segment(0xe1, raw, {png.begin(), half}));
    header.push_back(segment(0xe1, raw, {half, png.end()}));
    header.push_back(segment(0xe2, {"FPXR\0", 5}, {0, 1, 2, 3, 4, 5, 6, 7})); // a preview stream
    header.push_back(segment(0xe1, {"THERMO\0\1\0\1", 10}, thermal));
    header.push_back(facts);
    header.push_back(vendor);
    header.push_back(comment);
    header.push_back(jpeg::Segment{0xed, photoshop});
    rewriteHeader(photo, header);
    append(photo, encoded(".jpg", 80, 60)); // a second picture after the end of the first

    const auto mark = std::make_unique<Mark>(dir.write("mark.svg", test::rectangleSvg(10, 10)));
    for (const auto copies : {JpegCopies::keepOriginal, JpegCopies::reencode}) {
        const fs::path copy = dir / (copies == JpegCopies::keepOriginal ? "kept.jpg" : "new.jpg");
        stamping::stamp({.photo = photo, .output = copy, .placement = middle, .jpegCopies = copies},
                        *mark);

        expectOnlyTheStampedPicture(copy);
        const auto segments = segmentsOf(copy);
        EXPECT_FALSE(find(segments, 1, raw));
        EXPECT_FALSE(find(segments, 2, {"FPXR\0", 5}));
        const jpeg::Segment* kept = find(segments, 4, {"CAMDATA\0", 8});
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->payload, facts.payload);
        const jpeg::Segment* blanked = find(segments, 5, {"VENDOR\0", 7});
        ASSERT_TRUE(blanked);
        Bytes expected = vendor.payload;
        std::fill(expected.begin() + 10, expected.end() - 2, 0);
        EXPECT_EQ(blanked->payload, expected);
        EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [&](const jpeg::Segment& s) {
            return s.marker == 0xfe && s.payload == comment.payload;
        }));
        const jpeg::Segment* resources = find(segments, 13, "Photoshop 3.0");
        ASSERT_TRUE(resources);
        EXPECT_FALSE(find(segments, 1, {"THERMO\0", 7}));
        EXPECT_EQ(Bytes(resources->payload.begin() + 14, resources->payload.end()),
                  resource(0x0404, byline));
    }

    // Copies whose metadata is rebuilt from what was read (of TIFF, PNG and HEIC photos) lose
    // the IPTC preview the same way, and keep the credit.
    MetadataCopy read = MetadataCopy::read(orvane::PhotoBytes::map(photo).value());
    ASSERT_NE(read.iptc().findKey(Exiv2::IptcKey("Iptc.Application2.Preview")), read.iptc().end());
    read.makeUpright({160, 120}, false);
    EXPECT_EQ(read.iptc().findKey(Exiv2::IptcKey("Iptc.Application2.Preview")), read.iptc().end());
    EXPECT_EQ(read.iptc().findKey(Exiv2::IptcKey("Iptc.Application2.PreviewFormat")),
              read.iptc().end());
    const auto credit = read.iptc().findKey(Exiv2::IptcKey("Iptc.Application2.Byline"));
    ASSERT_NE(credit, read.iptc().end());
    EXPECT_EQ(credit->toString(), "Ann");
}

TEST(HiddenPictures, AnMpoIsCopiedAsItsFirstFrameStampedInAJpeg) {
    test::TempDir dir;
    const fs::path photo = dir / "stereo.MPO";
    test::writePhoto(test::photoLike(160, 120), photo);
    std::vector<jpeg::Segment> header = segmentsOf(photo);
    header.push_back(segment(0xe2, {"MPF\0", 4}, Bytes(40, 0))); // the frames' index
    rewriteHeader(photo, header);
    append(photo, encoded(".jpg", 160, 120)); // the second eye

    EXPECT_EQ(stamping::outputType(photo),
              (stamping::OutputType{stamping::ImageFormat::jpeg, "jpg"}));
    const auto mark = std::make_unique<Mark>(dir.write("mark.svg", test::rectangleSvg(10, 10)));
    for (const auto copies : {JpegCopies::keepOriginal, JpegCopies::reencode}) {
        const fs::path copy = dir / (copies == JpegCopies::keepOriginal ? "a.jpg" : "b.jpg");
        stamping::stamp({.photo = photo, .output = copy, .placement = middle, .jpegCopies = copies},
                        *mark);
        expectOnlyTheStampedPicture(copy);
        EXPECT_FALSE(find(segmentsOf(copy), 2, {"MPF\0", 4}));
    }
}

} // namespace orvane
