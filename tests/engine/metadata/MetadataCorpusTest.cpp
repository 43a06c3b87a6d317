// Real camera photos through the stamper, judged by exiftool: every tag the photo had is in the
// copy with its value, but for the few a copy must change; the copy has no warning the photo did
// not have; and no picture embedded in the copy shows the photo without the mark.
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Pictures.h"
#include "engine/stamping/Stamper.h"

#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vips/vips8>

namespace fs = std::filesystem;

namespace {

const fs::path corpus = fs::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "corpus";

std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 4096> buffer{};
    while (pipe) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe.get());
        if (got == 0) {
            break;
        }
        output.append(buffer.data(), got);
    }
    return output;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

using Tags = std::map<std::pair<std::string, std::string>, std::string>;

// exiftool's answer for many files at once, split by its "======== FILE" lines.
std::map<std::string, std::string> perFile(const std::string& options,
                                           const std::vector<fs::path>& files) {
    std::string command = "exiftool " + options;
    for (const fs::path& file : files) {
        command += " " + quoted(file);
    }
    std::map<std::string, std::string> answers;
    std::istringstream lines(run(command + " 2>/dev/null"));
    std::string* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("======== ", 0) == 0) {
            current = &answers[line.substr(9)];
        } else if (current) {
            *current += line + "\n";
        }
    }
    return answers;
}

// "[Group] Name : value" lines of `exiftool -a -G1 -s`, less what describes the file itself.
Tags tagsIn(const std::string& listing) {
    static const std::set<std::string> fileGroups{"[System]", "[File]", "[Composite]",
                                                  "[ExifTool]"};
    Tags tags;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string group;
        std::string name;
        words >> group >> name;
        const std::size_t colon = line.find(": ");
        if (fileGroups.contains(group) || colon == std::string::npos) {
            continue;
        }
        tags[{group, name}] = line.substr(colon + 2);
    }
    return tags;
}

std::set<std::string> warningsIn(const std::string& listing) {
    std::set<std::string> warnings;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Warning", 0) == 0) {
            warnings.insert(line.substr(line.find(": ") + 2));
        }
    }
    return warnings;
}

// What a copy may change or leave out: its orientation and size, its encoding, its thumbnail,
// and the pictures of the unmarked photo (Photoshop thumbnails, maker-note previews).
bool mayDiffer(const std::pair<std::string, std::string>& tag) {
    static const std::set<std::string> names{
        "Orientation",     "ExifImageWidth",    "ExifImageHeight",    "ImageWidth",
        "ImageHeight",     "ThumbnailImage",    "ThumbnailOffset",    "ThumbnailLength",
        "PreviewImage",    "PreviewImageStart", "PreviewImageLength", "PhotoshopThumbnail",
        "EncodingProcess", "BitsPerSample",     "ColorComponents",    "YCbCrSubSampling"};
    // The source's colour transform and thumbnail directory describe what the copy no longer
    // has.
    return names.contains(tag.second) || tag.first == "[Adobe]" || tag.first == "[IFD1]";
}

// What removing a picture leaves in exiftool's report: a maker note that was itself a preview,
// blanked whole, is no longer recognised; a preview's offset and length, zeroed, are "zero", as
// exiftool's own removal of a maker-note preview leaves them.
bool marksARemovedPicture(const std::string& warning) {
    static const std::string zeroed = "[minor] MakerNotes:";
    static const std::string suffix = " is zero";
    if (warning == "[minor] Unrecognized MakerNotes") {
        return true;
    }
    if (!warning.starts_with(zeroed) || !warning.ends_with(suffix)) {
        return false;
    }
    const std::string name =
        warning.substr(zeroed.size(), warning.size() - zeroed.size() - suffix.size());
    return name.starts_with("Preview") || name.starts_with("Thumbnail");
}

TEST(MetadataCorpus, CopiesCarryEveryTagAndNoUnmarkedPicture) {
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no photo corpus at " << corpus.string();
    }
    orvane::test::TempDir dir;
    orvane::Mark mark(dir.write("mark.svg", orvane::test::rectangleSvg(100, 100)));
    const orvane::Placement middle{0.5, 0.5, 1, 50, orvane::MarkColor::white};
    // Each photo twice: a copy that keeps its compression, and one encoded afresh.
    std::vector<fs::path> photos;
    std::vector<fs::path> copies;
    std::set<fs::path> originals;
    for (const auto& [kind, way] : {std::pair{"kept", orvane::JpegCopies::keepOriginal},
                                    std::pair{"fresh", orvane::JpegCopies::reencode}}) {
        fs::create_directory(dir / kind);
        for (const char* folder : {"makers", "exif-org", "fullsize"}) {
            for (const auto& entry : fs::directory_iterator(corpus / folder)) {
                if (entry.path().extension() == ".jpg") {
                    photos.push_back(entry.path());
                    originals.insert(entry.path());
                    copies.push_back(dir / kind / entry.path().filename().string());
                    orvane::stamping::stamp({.photo = photos.back(),
                                             .output = copies.back(),
                                             .placement = middle,
                                             .jpegCopies = way},
                                            mark);
                }
            }
        }
    }
    ASSERT_FALSE(photos.empty());
    // Nothing after a photo's end-of-image marker is carried (a phone's trailer of previews and
    // its own records), so each copy is judged against its photo without it.
    fs::create_directory(dir / "without-trailer");
    std::map<fs::path, fs::path> judgedAs;
    for (const fs::path& photo : originals) {
        const std::string bytes = orvane::test::fileBytes(photo);
        const auto found = orvane::pictures::find(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        judgedAs[photo] = photo;
        if (!found.empty() && found[0].at == 0 && found[0].size < bytes.size()) {
            judgedAs[photo] = dir / "without-trailer" / photo.filename();
            std::ofstream(judgedAs[photo], std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(found[0].size));
        }
    }
    std::vector<fs::path> everything;
    for (const auto& [photo, judged] : judgedAs) {
        everything.push_back(judged);
    }
    everything.insert(everything.end(), copies.begin(), copies.end());
    const auto listings = perFile("-a -G1 -s", everything);
    const auto validations = perFile("-validate -warning -a", everything);
    // Every value exiftool can take out of the copies, embedded documents included, each in a
    // file of its own; those that are pictures are judged below, whatever their tag.
    fs::create_directory(dir / "pictures");
    perFile("-a -b -ee -q -q -W " + quoted(dir / "pictures" / "%f.%t%-c.%s") + " -all", copies);

    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(copies[i].parent_path().filename().string() + "/" +
                     photos[i].filename().string());
        const std::string judged = judgedAs.at(photos[i]).string();
        const Tags before = tagsIn(listings.at(judged));
        const Tags after = tagsIn(listings.at(copies[i].string()));
        for (const auto& [tag, value] : before) {
            if (mayDiffer(tag) || value.empty()) {
                continue;
            }
            const auto found = after.find(tag);
            if (found == after.end()) {
                ADD_FAILURE() << "lost " << tag.first << " " << tag.second;
            } else {
                EXPECT_EQ(found->second, value) << tag.first << " " << tag.second;
            }
        }
        const std::set<std::string> had = warningsIn(validations.at(judged));
        for (const std::string& warning : warningsIn(validations.at(copies[i].string()))) {
            if (!had.contains(warning) && !marksARemovedPicture(warning)) {
                ADD_FAILURE() << "new warning: " << warning;
            }
        }
    }

    // Every picture still embedded shows the mark: white in the middle.
    orvane::ensureVipsStarted();
    int judged = 0;
    for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = orvane::test::fileBytes(entry.path());
        const auto found = orvane::pictures::find(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        if (found.empty() || found.front().at != 0) {
            continue; // not a picture, or blanked
        }
        ++judged;
        try {
            const vips::VImage image =
                vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
            const std::vector<double> centre =
                image.getpoint(image.width() / 2, image.height() / 2);
            EXPECT_GT(centre[0], 200) << "shows the photo without the mark";
        } catch (const vips::VError& error) {
            ADD_FAILURE() << "damaged: " << error.what();
        }
    }
    EXPECT_GT(judged, 0) << "the copies' fresh thumbnails are pictures too";
}

} // namespace
