// Stamped copies carry their EXIF block without pictures: the block a JPEG copy carries in place,
// with no new validator warning, and the blocks exiv2 builds for other sources.
#include "ExifBlocks.h"

#include <gtest/gtest.h>

namespace orvane::exif {
namespace {

namespace fs = std::filesystem;

// exiftool's warnings for each file, in one run.
std::map<fs::path, std::set<std::string>> warnings(const std::vector<fs::path>& files) {
    std::string command = "exiftool -validate -warning -a -s -s -s";
    for (const fs::path& file : files) {
        command += " '" + file.string() + "'";
    }
    std::map<fs::path, std::set<std::string>> out;
    std::istringstream lines(run(command + " 2>&1"));
    std::set<std::string>* current = files.size() == 1 ? &out[files[0]] : nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("======== ", 0) == 0) {
            current = &out[fs::path(line.substr(9))];
        } else if (current && line.find("image files read") == std::string::npos && line != "OK" &&
                   line.find("Warning") == std::string::npos) {
            current->insert(line);
        }
    }
    return out;
}

// The EXIF block of a JPEG file's header, from its TIFF header on.
Bytes exifIn(const Bytes& file) {
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xff;) {
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (file[at + 1] == 0xe1 && file[at + 4] == 'E') {
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 10),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)};
        }
        at += 2 + length;
    }
    return {};
}

Bytes exifOf(const fs::path& jpeg) {
    const std::string bytes = test::fileBytes(jpeg);
    return exifIn({bytes.begin(), bytes.end()});
}

TEST(ExifPictures, AStampedJpegCopyCarriesTheBlockWithoutPicturesOrNewWarnings) {
    test::TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const Order o{true};
    std::vector<fs::path> files;
    std::vector<Bytes> wanted;
    int i = 0;
    for (const Case& c : cases()) {
        const Order own{o.little != c.otherOrder};
        const Note note = c.note(own);
        const Built built = blockWith(o, own, note);
        const fs::path photo = dir / ("photo" + std::to_string(i) + ".jpg");
        const fs::path copy = dir / ("copy" + std::to_string(i++) + ".jpg");
        test::writeFlat(photo, 120, 80, {40, 90, 160});
        rewriteHeader(photo, {segment(0xe1, {"Exif\0\0", 6}, built.block)});
        stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);
        files.insert(files.end(), {photo, copy});
        wanted.push_back(expected(built, note, c));
    }
    const auto found = warnings(files);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        SCOPED_TRACE(cases()[k].name);
        const fs::path& photo = files[2 * k];
        const fs::path& copy = files[2 * k + 1];
        EXPECT_EQ(exifOf(copy), wanted[k]);
        for (const std::string& warning : found.at(copy)) {
            EXPECT_TRUE(found.at(photo).contains(warning)) << "new warning: " << warning;
        }
    }
}

// A photo of `format` whose EXIF has `noteBytes` as its maker note (and a thumbnail, for a
// JPEG), through exiv2.
fs::path photoWithNote(const fs::path& file, const Bytes& noteBytes) {
    test::writeFlat(file, 120, 80, {40, 90, 160});
    ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Software"] = "Orvane tests";
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(noteBytes.data(), static_cast<long>(noteBytes.size()));
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
    if (file.extension() == ".jpg") {
        const std::string old = test::fileBytes(file);
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(old.data()),
                                                static_cast<long>(old.size()));
    }
    image->writeMetadata();
    return file;
}

bool contains(const Bytes& in, const Bytes& part) {
    return std::search(in.begin(), in.end(), part.begin(), part.end()) != in.end();
}

TEST(ExifPictures, BlocksExiv2BuildsHoldNoPictureButTheCopysThumbnail) {
    test::TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const Bytes thumbnail = [&] {
        test::writeFlat(dir / "fresh.jpg", 16, 12, {255, 255, 255});
        const std::string s = test::fileBytes(dir / "fresh.jpg");
        return Bytes(s.begin(), s.end());
    }();
    test::writeFlat(dir / "pixels.jpg", 120, 80, {40, 90, 160});
    const std::string pixels = test::fileBytes(dir / "pixels.jpg");
    int i = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Order o{true};
        const Order own{o.little != c.otherOrder};
        const Note note = c.note(own);
        const Built built = blockWith(o, own, note);
        // A note whose offsets count from itself survives exiv2 placing it elsewhere, and comes
        // out as it would in place.
        const Bytes wanted = expected(built, note, c);
        const Bytes wantedNote(wanted.begin() + static_cast<std::ptrdiff_t>(built.noteAt),
                               wanted.end());
        for (const char* extension : {".png", ".tif", ".jpg"}) {
            SCOPED_TRACE(extension);
            const fs::path photo =
                photoWithNote(dir / ("photo" + std::to_string(i++) + extension), built.noteBytes);
            MetadataCopy metadata = MetadataCopy::read(orvane::PhotoBytes::map(photo).value());
            metadata.makeUpright({120, 80}, false);
            const Bytes block = metadata.exifBlock();
            EXPECT_TRUE(pictures::find(block, 8).empty());
            // The JPEG file exiv2 writes, with the copy's thumbnail where the photo had one.
            const auto file = metadata.embeddedInJpeg(
                {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()}, "",
                thumbnail);
            const Bytes tiff = exifIn(file.head);
            const auto found = pictures::find(tiff, 8);
            if (metadata.hadThumbnail()) {
                // (A picture that ends in the block's last bytes is found to its end.)
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(std::search(tiff.begin(), tiff.end(), thumbnail.begin(), thumbnail.end()),
                          tiff.begin() + static_cast<std::ptrdiff_t>(found[0].at));
            } else {
                EXPECT_TRUE(found.empty());
            }
            if (note.base != Base::block) {
                EXPECT_TRUE(contains(block, wantedNote));
                EXPECT_TRUE(contains(tiff, wantedNote));
            }
        }
    }
}

// A block of the header and `pieces` from 8.
} // namespace
} // namespace orvane::exif
