/*
 * Exercises the photo reader against real files written into a temporary folder. Fixture helpers
 * write small synthetic photos in each format, with a chosen orientation and chosen EXIF tags. The
 * tests check how folders are listed and filtered, the upright size and transform for each
 * orientation, and the normalised camera name, day and kind label. They also check that damaged or
 * non-photo files give empty results rather than errors. The last test compares info and preview
 * results from eight threads with results first computed on one thread.
 */
#include "engine/photo/PhotoReader.h"

#include "support/PhotoFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>

namespace photo = orvane::photo;
namespace fs = std::filesystem;
using orvane::PhotoInfo;
using orvane::Size;
using orvane::test::PhotoFormat;
using orvane::test::PhotoOptions;
using orvane::test::TempDir;

namespace {

// Reduces listed paths to bare file names, so expectations need not repeat the temporary folder's
// path.
std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) {
        out.push_back(file.filename().string());
    }
    return out;
}

// Reads the whole file as raw bytes. A missing file leaves the stream failed, so the result is an
// empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes a 60 by 40 test picture at dir/name with the given format, orientation and tags. Most
// tests below expect 60 by 40 back as the stored size.
fs::path smallPhoto(const TempDir& dir, const std::string& name, const PhotoOptions& options = {}) {
    const auto path = dir / name;
    orvane::test::writePhoto(orvane::test::cornerBlocks(60, 40, 8), path, options);
    return path;
}

} // namespace

// Only regular files with a photo extension in any letter case are listed, including links that
// resolve to one. Hidden files, extensionless names such as "jpg", "h.jpg.txt" and the folder
// "x.jpg" are all left out.
TEST(PhotoListing, KeepsPhotosInNaturalOrder) {
    TempDir dir;
    for (const char* name :
         {"b.JPG", "a.png", ".hidden.jpg", "notes.txt", "IMG_10.jpg", "IMG_2.jpg", "c.HEIF",
          "d.Tiff", "e.tif", "f.jpeg", "g.heic", "jpg", "h.jpg.txt", "IMG_1.jpg", "i.MPO"}) {
        dir.write(name);
    }
    fs::create_directory(dir / "x.jpg");
    fs::create_symlink(dir / "a.png", dir / "linked.jpg");       // a link to a photo is listed
    fs::create_symlink(dir / "nowhere.jpg", dir / "gone.jpg");   // a dangling one is not
    fs::create_directory_symlink(dir / "x.jpg", dir / "to.png"); // nor one to a folder
    ::mkfifo((dir / "pipe.jpg").c_str(), 0600);                  // nor a pipe

    // The expected order ignores case, so "a.png" precedes "b.JPG" and "i.MPO" precedes "IMG_1".
    // Digit runs compare as numbers, so "IMG_2" precedes "IMG_10".
    EXPECT_EQ(
        names(photo::photos(dir.path())),
        (std::vector<std::string>{"a.png", "b.JPG", "c.HEIF", "d.Tiff", "e.tif", "f.jpeg", "g.heic",
                                  "i.MPO", "IMG_1.jpg", "IMG_2.jpg", "IMG_10.jpg", "linked.jpg"}));
}

// Three names differ only in case. The expected relative order among them is whatever
// directory_iterator produced, so ties must keep their listing order and must not be broken by
// case.
TEST(PhotoListing, NamesEqualButForCaseKeepTheListingOrder) {
    TempDir dir;
    for (const char* name : {"Sky.jpg", "sky.jpg", "SKY.JPG", "sky 1.jpg", "Sea.png"}) {
        dir.write(name);
    }
    // The listing order is the file system's; the sort must not disturb it among equals.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        if (name == "Sky.jpg" || name == "sky.jpg" || name == "SKY.JPG") {
            listed.push_back(name);
        }
    }
    // A space sorts before the full stop, as in the file browser.
    listed.insert(listed.begin(), {"Sea.png", "sky 1.jpg"});
    EXPECT_EQ(names(photo::photos(dir.path())), listed);
}

// A missing path, a regular file, an empty path and an unopenable folder all yield an empty list,
// not an exception.
TEST(PhotoListing, UnreadableFolderListsNothing) {
    TempDir dir;
    const auto file = dir.write("a.jpg");
    EXPECT_TRUE(photo::photos(dir / "missing").empty());
    EXPECT_TRUE(photo::photos(file).empty());
    EXPECT_TRUE(photo::photos("").empty());
    if (::geteuid() != 0) { // permissions do not bind the superuser
        const auto closed = dir / "closed";
        fs::create_directory(closed);
        dir.write("closed/b.jpg");
        // With every permission removed, opening the folder fails for any user other than the
        // superuser.
        fs::permissions(closed, fs::perms::none);
        EXPECT_TRUE(photo::photos(closed).empty());
    }
}

// Values 0 and 9 lie outside 1 to 8 and read as unrotated. Only 5 through 8 swap the sides, so
// stored 60 by 40 reports 40 by 60.
TEST(PhotoFacts, UprightSizeSwapsSidesForQuarterTurns) {
    TempDir dir;
    for (int orientation = 0; orientation <= 9; ++orientation) {
        const auto file = smallPhoto(dir, "o" + std::to_string(orientation) + ".jpg",
                                     {.orientation = orientation});
        const bool swapped = orientation >= 5 && orientation <= 8;
        EXPECT_EQ(photo::uprightSize(file), (swapped ? Size{40, 60} : Size{60, 40})) << orientation;
    }
    // TIFF stores its own orientation tag; 8 must swap the sides there too.
    const auto tiff =
        smallPhoto(dir, "turned.tif", {.format = PhotoFormat::tiff, .orientation = 8});
    EXPECT_EQ(photo::uprightSize(tiff), (Size{40, 60}));
}

TEST(PhotoFacts, CameraNameRules) {
    using Field = std::optional<std::string_view>;
    // Each row is make, model and the expected name, where nullopt means the field is absent or no
    // name results. For "Camera Co." with "X1", only the make's first word is kept, giving "Camera
    // X1". "NIKON CORPORATION" with "NIKON D850" shows that word once, since the model already
    // starts with it, and recases it as "Nikon D850".
    const struct {
        Field make, model;
        std::optional<std::string> camera;
    } cases[] = {
        {"Canon", "Canon EOS R5", "Canon EOS R5"},
        {"Canon", "Canon EOS 5D", "Canon EOS 5D"},
        {"Apple", "iPhone 12 Pro", "Apple iPhone 12 Pro"},
        {"NIKON CORPORATION", "NIKON D850", "Nikon D850"},
        {"SONY", "ILCE-7M3", "Sony ILCE-7M3"},
        {"FUJIFILM", "X-T4", "Fujifilm X-T4"},
        {"OLYMPUS IMAGING CORP.", "E-M5", "Olympus E-M5"},
        {"Eastman Kodak Company", "KODAK DC240 ZOOM DIGITAL CAMERA",
         "Kodak DC240 Zoom Digital Camera"},
        {"Panasonic", "DMC-GH4", "Panasonic DMC-GH4"},
        {"samsung", "SM-G991B", "Samsung SM-G991B"},
        {"RICOH IMAGING COMPANY, LTD.", "PENTAX K-1", "Ricoh Pentax K-1"},
        {"CASIO COMPUTER CO.,LTD.", "EX-Z750", "Casio EX-Z750"},
        {"KONICA MINOLTA", "DYNAX 5D", "KONICA MINOLTA Dynax 5D"}, // several words stay
        {"DJI", "FC3170", "DJI FC3170"},                           // an initialism stays
        {"OnePlus", "ONEPLUS A6003", "OnePlus A6003"},
        {"SAMSUNG", "SAMSUNG-SM-G991B", "SAMSUNG-SM-G991B"}, // run together: the model
        {"Camera Co.", "X1", "Camera X1"},                   // the first word always names
        {"SONY", "SONY", "Sony"},
        {std::nullopt, "ILCE-7M3", "ILCE-7M3"},
        {"", "ILCE-7M3", "ILCE-7M3"},
        {"SONY", std::nullopt, std::nullopt},
        {"SONY", " \t ", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {" canon\t", "  CANON EOS 5D ", "Canon EOS 5D"},   // trimmed, the make in any case
        {"\u00a0FUJIFILM\u2009", "X-T4", "Fujifilm X-T4"}, // Unicode spaces trimmed
        {"ÉCLAIR", "ACL", "Éclair ACL"},                   // capitals beyond ASCII
        {"Apple", "iPhone\n15", "Apple iPhone\n15"},       // line breaks are kept
    };
    for (const auto& c : cases) {
        // A missing field prints as "-", so the message identifies the failing row.
        EXPECT_EQ(photo::cameraName(c.make, c.model), c.camera)
            << (c.make ? *c.make : "-") << " / " << (c.model ? *c.model : "-");
    }
}

// The day is the first ten characters with the date separators turned into hyphens: "2024:05:17
// 10:22:31" gives "2024-05-17". "2024:05:1" is too short and gives nothing. In the full-width row,
// four multi-byte digits still count as four characters.
TEST(PhotoFacts, TakenDayRules) {
    const struct {
        std::string_view dateTime;
        std::optional<std::string> day;
    } cases[] = {
        {"2024:05:17 10:22:31", "2024-05-17"},
        {"2024:05:17", "2024-05-17"},
        {"2024:05:1", std::nullopt},
        {"", std::nullopt},
        {"2024-05-17T10:22", "2024-05-17"},
        {"２０２４:05:17 x", "２０２４-05-17"}, // counted in characters, not bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(photo::takenDay(c.dateTime), c.day) << c.dateTime;
    }
}

// The label is the extension in capitals, except that "jpg" and "jpeg" in any case both read
// "JPEG". "tif" and "tiff" keep their own spelling.
TEST(PhotoFacts, KindFromExtension) {
    const struct {
        const char* file;
        const char* kind;
    } cases[] = {
        {"x.jpg", "JPEG"},  {"x.JPG", "JPEG"},  {"x.jpeg", "JPEG"}, {"x.JpEg", "JPEG"},
        {"x.tif", "TIF"},   {"x.Tiff", "TIFF"}, {"x.png", "PNG"},   {"x.heic", "HEIC"},
        {"x.HEIF", "HEIF"}, {"x.mpo", "MPO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(photo::kindLabel(c.file), c.kind) << c.file;
    }
}

// Each format, written with the same three tags, must report the stored 60 by 40 size, the kind
// from its extension, the normalised camera and the day. HEIF files are written in the heic
// format.
TEST(PhotoFacts, InfoReadsExifOfEveryFormat) {
    TempDir dir;
    const PhotoOptions tagged = {.exif = {{"Exif.Image.Make", "NIKON CORPORATION"},
                                          {"Exif.Image.Model", "NIKON D750"},
                                          {"Exif.Photo.DateTimeOriginal", "2024:05:17 10:22:31"}}};
    const struct {
        const char* name;
        PhotoFormat format;
        const char* kind;
    } cases[] = {
        {"a.jpg", PhotoFormat::jpeg, "JPEG"},  {"b.jpeg", PhotoFormat::jpeg, "JPEG"},
        {"c.png", PhotoFormat::png, "PNG"},    {"d.tif", PhotoFormat::tiff, "TIF"},
        {"e.TIFF", PhotoFormat::tiff, "TIFF"}, {"f.heic", PhotoFormat::heic, "HEIC"},
        {"g.HEIF", PhotoFormat::heic, "HEIF"},
    };
    for (const auto& c : cases) {
        PhotoOptions options = tagged;
        options.format = c.format;
        const auto file = smallPhoto(dir, c.name, options);
        EXPECT_EQ(photo::info(file), (PhotoInfo{{60, 40}, c.kind, "Nikon D750", "2024-05-17"}))
            << c.name;
    }
}

// Each row drops some tags, and info must still succeed with the other facts intact. A make
// without a model gives no camera, and "2024:05" gives no day.
TEST(PhotoFacts, MissingFieldsLeaveOnlyThoseOut) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> exif;
        std::optional<std::string> camera, taken;
    } cases[] = {
        {"bare.jpg", {}, std::nullopt, std::nullopt},
        {"model.jpg", {{"Exif.Image.Model", "X100V"}}, "X100V", std::nullopt},
        {"make.jpg", {{"Exif.Image.Make", "FUJIFILM"}}, std::nullopt, std::nullopt},
        {"short.jpg", {{"Exif.Photo.DateTimeOriginal", "2024:05"}}, std::nullopt, std::nullopt},
        {"day.jpg",
         {{"Exif.Photo.DateTimeOriginal", "1999:12:31 23:59:59"}},
         std::nullopt,
         "1999-12-31"},
    };
    for (const auto& c : cases) {
        const auto file = smallPhoto(dir, c.name, {.exif = c.exif});
        const auto facts = photo::info(file);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->pixelSize, (Size{60, 40})) << c.name;
        EXPECT_EQ(facts->camera, c.camera) << c.name;
        EXPECT_EQ(facts->taken, c.taken) << c.name;
    }
}

// Each row maps the three corners of a stored 6 by 4 picture. For 6, stored (0,0) lands at (4,0)
// on the upright 4 by 6 picture, and stored (0,4) lands at (0,0), which is a quarter turn
// clockwise. Values 0, 9 and the largest 32-bit value all give the identity.
TEST(PhotoFacts, UprightTransformMapsStoredCornersPerOrientation) {
    using Point = orvane::AffineTransform::Point;
    // Stored 6 by 4; upright 6 by 4 or, for quarter turns, 4 by 6.
    const struct {
        std::uint32_t orientation;
        Point origin, right, down; // where stored (0,0), (6,0), (0,4) land upright
    } cases[] = {
        {0, {0, 0}, {6, 0}, {0, 4}},           {1, {0, 0}, {6, 0}, {0, 4}},
        {2, {6, 0}, {0, 0}, {6, 4}},           {3, {6, 4}, {0, 4}, {6, 0}},
        {4, {0, 4}, {6, 4}, {0, 0}},           {5, {0, 0}, {0, 6}, {4, 0}},
        {6, {4, 0}, {4, 6}, {0, 0}},           {7, {4, 6}, {4, 0}, {0, 6}},
        {8, {0, 6}, {0, 0}, {4, 6}},           {9, {0, 0}, {6, 0}, {0, 4}},
        {4294967295u, {0, 0}, {6, 0}, {0, 4}},
    };
    for (const auto& c : cases) {
        const bool turned = c.orientation >= 5 && c.orientation <= 8;
        // The size passed in is the upright one, already swapped for 5 to 8.
        const auto t = photo::uprightTransform(c.orientation, turned ? Size{4, 6} : Size{6, 4});
        EXPECT_EQ(t.map({0, 0}), c.origin) << c.orientation;
        EXPECT_EQ(t.map({6, 0}), c.right) << c.orientation;
        EXPECT_EQ(t.map({0, 4}), c.down) << c.orientation;
    }
}

// For each damaged or non-photo file, uprightSize and info must agree on whether a size can be
// read, and preview must always fail. The intact originals must preview, so the damage is what
// causes the failures.
TEST(PhotoFacts, BadFilesGiveNothingAndNeverHang) {
    TempDir dir;
    const auto jpeg = dir / "good.jpg";
    orvane::test::writePhoto(orvane::test::photoLike(300, 200), jpeg);
    const auto png = smallPhoto(dir, "good.png", {.format = PhotoFormat::png});
    const auto tiff = smallPhoto(dir, "good.tif", {.format = PhotoFormat::tiff});
    const auto heic = smallPhoto(dir, "good.heic", {.format = PhotoFormat::heic});
    // Keeps the leading share of the bytes. A share of 0.5 on an N-byte file keeps floor(N/2)
    // bytes.
    const auto cut = [&](const fs::path& from, const std::string& to, double share) {
        const std::string bytes = contents(from);
        return dir.write(to, bytes.substr(0, static_cast<std::size_t>(bytes.size() * share)));
    };
    // Flips bits in up to 64 bytes starting at offset at, stopping at the end of the file.
    const auto scrambled = [&](const fs::path& from, const std::string& to, std::size_t at) {
        std::string bytes = contents(from);
        for (std::size_t i = at; i < std::min(bytes.size(), at + 64); ++i) {
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        }
        return dir.write(to, bytes);
    };
    fs::create_directory(dir / "folder.jpg");
    fs::create_symlink(dir / "nowhere.jpg", dir / "dangling.jpg");
    ::mkfifo((dir / "pipe.jpg").c_str(), 0600);
    // The image is saved in the imaging library's own format, then renamed to .jpg, so its
    // extension does not match its content.
    orvane::test::cornerBlocks(60, 40, 8).vipssave((dir / "native.v").c_str());
    fs::rename(dir / "native.v", dir / "native.jpg");
    // This is the offset of the byte pair the test treats as the frame header. The scramble below
    // starts 20 bytes earlier, and the assertion keeps npos out of that subtraction.
    const std::size_t frameHeader = contents(jpeg).find("\xff\xc0");
    ASSERT_NE(frameHeader, std::string::npos);

    const struct {
        fs::path file;
        bool hasSize; // a header that survives gives a size; pixels are another matter
    } cases[] = {
        {cut(jpeg, "half.jpg", 0.5), true},
        {cut(jpeg, "head.jpg", 0.02), false},
        {scrambled(jpeg, "tables-scrambled.jpg", frameHeader - 20), false},
        {cut(png, "half.png", 0.5), true},
        {scrambled(png, "scrambled.png", contents(png).size() / 2), true},
        {cut(tiff, "half.tif", 0.5), false},
        {cut(heic, "half.heic", 0.5), false},
        {dir.write("text.jpg", "these are not the pixels you are looking for\n"), false},
        {dir.write("empty.jpg"), false},
        {dir / "folder.jpg", false},
        {dir / "dangling.jpg", false},
        {dir / "pipe.jpg", false},
        {dir / "native.jpg", false}, // an image, but not in a photo format
        {dir / "missing.jpg", false},
    };
    for (const auto& c : cases) {
        const auto name = c.file.filename().string();
        EXPECT_EQ(photo::uprightSize(c.file).has_value(), c.hasSize) << name;
        EXPECT_EQ(photo::info(c.file).has_value(), c.hasSize) << name;
        // Even files whose header still yields a size must fail here, because their pixel data is
        // cut or corrupted.
        EXPECT_FALSE(photo::preview(c.file, 100)) << name;
    }
    // The intact originals read, so the damage is what made the difference.
    for (const auto& good : {jpeg, png, tiff, heic}) {
        EXPECT_TRUE(photo::preview(good, 100)) << good;
    }
    // A requested preview size of zero fails even on an intact file.
    EXPECT_FALSE(photo::preview(jpeg, 0));
}

// Reference facts and preview sizes are computed on one thread first. Then eight threads each make
// 12 reads, choosing file (thread + round) % 3. At any moment different threads are therefore
// reading different formats.
TEST(PhotoFacts, ReadsConcurrentlyFromManyThreads) {
    TempDir dir;
    const PhotoOptions tagged = {.orientation = 6,
                                 .exif = {{"Exif.Image.Make", "Canon"},
                                          {"Exif.Image.Model", "Canon EOS R5"},
                                          {"Exif.Photo.DateTimeOriginal", "2024:05:17 10:22:31"}}};
    std::vector<fs::path> files;
    for (const auto format : {PhotoFormat::jpeg, PhotoFormat::png, PhotoFormat::tiff}) {
        PhotoOptions options = tagged;
        options.format = format;
        files.push_back(smallPhoto(dir,
                                   "p" + std::to_string(files.size()) +
                                       (format == PhotoFormat::png    ? ".png"
                                        : format == PhotoFormat::tiff ? ".tif"
                                                                      : ".jpg"),
                                   options));
    }
    std::vector<std::optional<PhotoInfo>> facts;
    std::vector<std::pair<int, int>> sizes;
    for (const auto& file : files) {
        facts.push_back(photo::info(file));
        const auto image = photo::preview(file, 30);
        ASSERT_TRUE(facts.back() && image) << file;
        sizes.emplace_back(image->width, image->height);
    }
    std::vector<std::future<bool>> runs;
    for (std::size_t thread = 0; thread < 8; ++thread) {
        // The shared vectors are only read, so capturing them by reference is enough. thread is
        // captured by value because the loop variable keeps changing.
        runs.push_back(std::async(std::launch::async, [&, thread] {
            bool same = true;
            for (std::size_t round = 0; round < 12; ++round) {
                const std::size_t k = (thread + round) % files.size();
                const auto image = photo::preview(files[k], 30);
                // Once same is false, later rounds still call preview but the short-circuit skips
                // info and the comparisons.
                same = same && photo::info(files[k]) == facts[k] && image &&
                       std::pair(image->width, image->height) == sizes[k];
            }
            return same;
        }));
    }
    for (auto& run : runs) {
        // get waits for each thread and rethrows anything it threw.
        EXPECT_TRUE(run.get());
    }
}
