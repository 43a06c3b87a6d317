/*
 * Turns a command line into Options and runs a batch stamp of one folder. parseArguments walks the
 * arguments with value() and isOption() and fills Options, or records the first usage error. run()
 * starts a worker pool, reads the mark through it, plans the run, reads each photo's size and day
 * in turn, names every copy and builds one Job per photo. A few threads then pull jobs by a shared
 * atomic index and hand each to stampOne. Every result goes through one Reporter, whose counts
 * decide the exit status.
 */
#include "tools/orvane-stamp/StampRun.h"

#include "engine/PlacementGeometry.h"
#include "engine/run/Copy.h"
#include "engine/run/Naming.h"
#include "workers/Work.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

namespace orvane::stamptool {

namespace fs = std::filesystem;

namespace {

// Characters between the brackets of the progress bar, whatever the photo count.
constexpr int progressWidth = 30;

// A photo's copy as ordered, with the placement as stored: it is fitted to the photo's size
// when the photo's turn comes.
struct Job {
    CopyOrder order;
    // The photo's pixel size as read before stamping; Size{} when the photo's details could not be
    // read.
    Size size;
};

// Failures and progress from all workers, one line at a time.
class Reporter {
public:
    Reporter(std::ostream& errors, bool progress, std::size_t total)
        : errors_(errors)
        , progress_(progress)
        , total_(total) {
        // The empty bar shows before any photo finishes, so a run of slow photos shows 0/total at
        // once.
        draw();
    }

    void finished(const fs::path& photo, const std::string& failure) {
        // Several threads finish photos at once; the lock keeps each failure line and each bar
        // redraw whole, and the counts exact.
        const std::lock_guard lock(mutex_);
        ++done_;
        if (failure.empty()) {
            ++written_;
        } else {
            // The bar is wiped first, so a failure line starts at the left edge instead of after
            // the bar; the draw() below puts the bar back beneath it.
            clear();
            errors_ << photo.filename().string() << ": " << failure << "\n";
            failed_ = true;
        }
        draw();
    }

    void end() {
        const std::lock_guard lock(mutex_);
        // The last clear leaves no bar on the terminal before the summary goes to out.
        clear();
        errors_.flush();
    }

    // written() and failed() take no lock; run() reads them only after every thread has been
    // joined.
    std::size_t written() const { return written_; }
    bool failed() const { return failed_; }

private:
    void clear() {
        if (progress_) {
            // A carriage return and the ANSI erase-to-end-of-line sequence; nothing is written
            // when progress is off, so redirected errors hold only failure lines.
            errors_ << "\r\033[K";
        }
    }

    void draw() {
        if (!progress_) {
            return;
        }
        // For 7 of 20 done, 7 * 30 / 20 = 10 marks and 20 dots; with no photos the division is
        // skipped and the bar stays empty.
        const auto filled = static_cast<int>(total_ ? done_ * progressWidth / total_ : 0);
        errors_ << "\r[" << std::string(filled, '#') << std::string(progressWidth - filled, '.')
                << "] " << done_ << "/" << total_ << std::flush;
    }

    std::mutex mutex_;
    std::ostream& errors_;
    bool progress_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t written_ = 0;
    bool failed_ = false;
};

std::string stampOne(workers::Pool& pool, const workers::SharedMark& mark, const Job& job) {
    CopyOrder order = job.order;
    // The stored placement is fitted to this photo's size and the mark's aspect here, so every job
    // starts from the same options.placement; an empty failure means the copy was written.
    order.placement = geometry::clamped(order.placement, job.size, mark.aspect);
    return workers::writeCopy(pool, order, mark).failure;
}

std::optional<std::string> value(const std::vector<std::string>& args, std::size_t& i,
                                 const std::string& name, std::string& error) {
    const std::string& arg = args[i];
    // Both "--jobs=4" and "--jobs 4" give "4": the first form is recognized by the name plus "=",
    // and "--jobs=" alone gives an empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        return arg.substr(name.size() + 1);
    }
    // Otherwise the next argument is the value, whatever it looks like, and i is moved past it so
    // the loop does not read it again.
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
    }
    return args[++i];
}

bool isOption(const std::string& arg, const std::string& name) {
    // rfind from position 0 is a starts-with test, so "--markx" is not taken for "--mark" but
    // "--mark=a.svg" is.
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

} // namespace

std::string usage() {
    return "Usage: orvane-stamp --mark FILE.svg [options] PHOTO_FOLDER\n"
           "\n"
           "Writes a stamped copy of every JPEG, TIFF, PNG and HEIC photo in PHOTO_FOLDER.\n"
           "\n"
           "Options:\n"
           "  --mark FILE.svg       the SVG mark (required)\n"
           "  --placement JSON      where and how the mark sits, e.g.\n"
           "                        "
           "'{\"centerX\":0.84,\"centerY\":0.92,\"opacity\":0.7,\"sizePercent\":22,\"color\":"
           "\"auto\"}'\n"
           "                        (the default); color is auto, white, black or invert\n"
           "  --pattern TEXT        file name pattern with {name}, {n}, {date}, {folder};\n"
           "                        default {name}\n"
           "  --clash POLICY        overwrite (default) or keepBoth, when a copy's name exists\n"
           "  --output DIR          the output folder; default: PHOTO_FOLDER's sibling named\n"
           "                        \"PHOTO_FOLDER watermarked\"\n"
           "  --jobs N              photos written at the same time, each by a worker\n"
           "                        process; default: one per core\n"
           "  --reencode            encode JPEG copies afresh at quality 95; by default a JPEG\n"
           "                        copy keeps the photo's own compression outside the mark\n"
           "  --quiet               no progress bar and no summary\n"
           "  --help                this text\n"
           "\n"
           "Exit status: 0 when every copy was written, 1 when some photo failed, 2 when the\n"
           "run could not start.\n";
}

Command parseArguments(const std::vector<std::string>& args) {
    Command command;
    Options options;
    bool haveMark = false;
    std::vector<std::string> positional;
    std::string error;
    // The loop stops at the first error, so only that error is reported and a --help after it is
    // not seen.
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // The returned command carries no options and no error, whatever was parsed before.
            command.help = true;
            return command;
        }
        if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--reencode") {
            options.jpegCopies = JpegCopies::reencode;
        } else if (isOption(arg, "--mark")) {
            if (const auto v = value(args, i, "--mark", error)) {
                options.mark = *v;
                haveMark = true;
            }
        } else if (isOption(arg, "--placement")) {
            if (const auto v = value(args, i, "--placement", error)) {
                const auto placement = Placement::fromJson(*v);
                if (placement) {
                    options.placement = *placement;
                } else {
                    error = "--placement is not a placement: it needs the numbers centerX, "
                            "centerY, opacity and sizePercent and a color of auto, white, black "
                            "or invert";
                }
            }
        } else if (isOption(arg, "--pattern")) {
            if (const auto v = value(args, i, "--pattern", error)) {
                options.pattern = *v;
            }
        } else if (isOption(arg, "--clash")) {
            if (const auto v = value(args, i, "--clash", error)) {
                if (const auto policy = clashPolicyFromRaw(*v)) {
                    options.clash = *policy;
                } else {
                    error = "--clash is overwrite or keepBoth";
                }
            }
        } else if (isOption(arg, "--output")) {
            if (const auto v = value(args, i, "--output", error)) {
                options.output = fs::path(*v);
            }
        } else if (isOption(arg, "--jobs")) {
            if (const auto v = value(args, i, "--jobs", error)) {
                int jobs = 0;
                const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), jobs);
                // from_chars must consume the whole text, so "4x", "", "0" and a number too large
                // for int all get the same message.
                if (ec != std::errc() || end != v->data() + v->size() || jobs < 1) {
                    error = "--jobs needs a whole number of at least 1";
                } else {
                    options.jobs = jobs;
                }
            }
        } else if (arg == "--") {
            // Everything after "--" is positional, even text that starts with "-".
            positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else {
            positional.push_back(arg);
        }
    }
    if (error.empty() && !haveMark) {
        error = "--mark is required";
    }
    if (error.empty() && positional.size() != 1) {
        // Zero folders and two or more get different sentences.
        error = positional.empty() ? "the photo folder is missing" : "only one photo folder";
    }
    if (!error.empty()) {
        command.error = error;
        // On any error options stays empty, which main() takes as bad usage.
        return command;
    }
    options.photos = positional.front();
    command.options = options;
    return command;
}

namespace {

// The run the options ask for, as the app would start it, with its mark as a worker read it.
run::Request request(const Options& options, const workers::MarkReading& mark) {
    // markProblem is filled only when the worker found no mark, so the planner gets the worker's
    // sentence; without --output an empty path is passed.
    return {
        .photoFolder = options.photos,
        .markProblem = mark.mark ? std::nullopt : std::optional(mark.problem),
        .pattern = options.pattern,
        .outputFolder = options.output.value_or(fs::path()),
    };
}

} // namespace

int run(const Options& options, std::ostream& out, std::ostream& errors, bool progress) {
    // Every photo and the mark are read by workers, one for each photo written at a time, so
    // that no file can end the run.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // hardware_concurrency may return 0, hence the max with 1 above; a --jobs value replaces the
    // core count.
    const unsigned jobCount = options.jobs > 0 ? unsigned(options.jobs) : cores;
    workers::Pool pool(workers::workerOptions(jobCount));
    const workers::MarkReading mark = workers::readMark(pool, options.mark);
    const run::Start start = run::plan(request(options, mark));
    // When planning fails no photo is read and the status is badSetup.
    if (!start.plan) {
        errors << start.problem << "\n";
        return badSetup;
    }
    const run::Plan& plan = *start.plan;
    const run::Naming naming{
        .pattern = options.pattern,
        .outputFolder = plan.outputFolder,
        .folderName = plan.folderName,
        .clash = options.clash,
    };

    std::vector<Size> sizes;
    std::vector<std::optional<std::string>> takenDays;
    for (const fs::path& photo : plan.photos) {
        // Details are read one photo at a time before any stamping, because the names may use the
        // day a photo was taken and each size is needed to fit the placement.
        const auto info = workers::readPhoto(pool, photo, 0).info;
        // A photo whose details could not be read keeps its place with an empty size and no day,
        // so sizes, takenDays and names stay aligned with plan.photos.
        sizes.push_back(info ? info->pixelSize : Size{});
        takenDays.push_back(info ? info->taken : std::nullopt);
    }
    const auto names = run::outputNames(naming, plan.photos, takenDays);
    // Another program writing into the same folder may take a name first; under keepBoth
    // nothing of theirs is replaced, the copy takes the next name free on disk and in this run.
    const auto given = std::make_shared<const std::set<fs::path>>(names.begin(), names.end());
    const auto count = static_cast<std::int64_t>(plan.photos.size());
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < plan.photos.size(); ++i) {
        const fs::path& photo = plan.photos[i];
        // Each job carries the name planned for it, a candidate built from its index and the photo
        // count, and the shared set of run names.
        jobs.push_back(
            {.order = {.photo = photo,
                       .output = names[i],
                       .placement = options.placement,
                       .jpegCopies = options.jpegCopies,
                       .clash = options.clash,
                       .candidate = run::candidateName(naming, photo, static_cast<std::int64_t>(i),
                                                       count, takenDays[i]),
                       .givenInRun = given},
             .size = sizes[i]});
    }

    // With fewer photos than jobCount only that many threads start; with no photos none start and
    // the summary says 0 copies.
    const std::size_t threadCount = std::min<std::size_t>(jobs.size(), jobCount);
    Reporter reporter(errors, progress && !options.quiet, jobs.size());
    // Each next++ hands out one index, so every job is stamped once, by whichever thread asks
    // first.
    std::atomic<std::size_t> next{0};
    {
        // The jthreads join at the closing brace, so the lambdas' references to jobs, pool and
        // reporter stay live and every photo is done before reporter.end().
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < threadCount; ++t) {
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < jobs.size(); i = next++) {
                    reporter.finished(jobs[i].order.photo, stampOne(pool, *mark.mark, jobs[i]));
                }
            });
        }
    }
    reporter.end();

    // --quiet drops the summary; out is flushed either way.
    if (!options.quiet) {
        const std::size_t written = reporter.written();
        out << "Wrote " << written << (written == 1 ? " copy" : " copies") << " to "
            << plan.outputFolder.string() << "\n";
    }
    out.flush();
    // One failed photo is enough for somePhotosFailed, even when the others were written.
    return reporter.failed() ? somePhotosFailed : succeeded;
}

} // namespace orvane::stamptool
