/*
 * Decodes `input` with libvips and saves it to `output` as a JPEG, starting libvips and creating
 * the output's parent folders first. Any libvips error, whether reading or saving, becomes a
 * runtime_error that names only the input file, e.g. "Could not read b-fake.jpg."
 */
#pragma once
// TEMPORARY STAND-IN until the real engine/Stamper.h lands; not engine code.

#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/Mark.h"
#include "engine/Placement.h"
#include "engine/Vips.h"

#include <filesystem>
#include <stdexcept>
#include <vips/vips8>

namespace orvane::Exporter {

inline void stamp(const std::filesystem::path& input, const std::filesystem::path& output, Mark&,
                  const Placement&) {
    ensureVipsStarted();
    std::filesystem::create_directories(output.parent_path());
    try {
        vips::VImage::new_from_file(input.c_str()).jpegsave(output.c_str());
    } catch (const vips::VError&) {
        throw std::runtime_error("Could not read " + input.filename().string() + ".");
    }
}

} // namespace orvane::Exporter
