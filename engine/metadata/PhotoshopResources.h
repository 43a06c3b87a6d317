#pragma once

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <span>
#include <vector>

// The Photoshop resources of a copy whose header is built from what exiv2 read. A JPEG keeps
// them in its own APP13 segments; a TIFF in its tag 0x8649, which exiv2 reads as EXIF and which
// a JPEG's EXIF may not hold. Engine-internal.
namespace orvane::photoshop {

// The copy's block of resources: those of `source` that a copy may carry (no thumbnail, nothing
// holding a picture: see jpeg::carriedPhotoshopResources), less those the copy holds in segments
// of its own (colour profile, EXIF, XMP), with `iptc` encoded afresh in the place of the source's
// IPTC resource, or last. The IPTC digest is brought up to date when it was so in the source:
// when it named the source's IPTC, either the resource beside it or `sourceIptc` (the block a
// TIFF keeps in its tag 0x83bb); otherwise it stays as it was, still saying the IPTC changed. A
// source block that cannot be walked, or larger than 4 MB (more than Photoshop keeps beside the
// pixels), is left out whole. Empty when there is nothing to carry.
std::vector<std::uint8_t> copyBlock(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> sourceIptc,
                                    const Exiv2::IptcData& iptc);

} // namespace orvane::photoshop
