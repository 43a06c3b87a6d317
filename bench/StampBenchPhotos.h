#pragma once

#include <filesystem>

// The photos the stamping benchmark stamps, generated once into its work folder.
namespace orvane::bench {

inline constexpr int jpegWidth = 6000;
inline constexpr int jpegHeight = 4000;
inline constexpr int heicWidth = 4032;
inline constexpr int heicHeight = 3024;

// The reading benchmark's camera JPEG (same pixels and layout) with everything a camera and a
// photo library add: EXIF with GPS and a maker note, a thumbnail, IPTC and XMP.
void writeBenchJpeg(const std::filesystem::path& file);

void writeBenchHeic(const std::filesystem::path& file);

// The same picture stored upright with 4:2:0 chroma, as most cameras write it.
void writeUprightJpeg(const std::filesystem::path& file);

// The other 24 MP sources whose peak memory matters: 16-bit RGB TIFF and RGBA PNG, both upright.
void writeDeepTiff(const std::filesystem::path& file);

void writeAlphaPng(const std::filesystem::path& file);

// 96 MP, upright 4:2:0, as a high-resolution camera writes it.
void writeLargeJpeg(const std::filesystem::path& file);

} // namespace orvane::bench
