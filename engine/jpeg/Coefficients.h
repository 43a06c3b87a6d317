#pragma once

#include "engine/jpeg/Lib.h"

#include <array>
#include <cstdint>
#include <memory>

// Whole-picture coefficient arrays held by us instead of by libjpeg's memory pools. Engine-
// internal.
namespace orvane::jpeg {

// The block arrays a decoder asks for while it reads a whole picture's coefficients, in one
// zero-filled allocation in large pages, reused by the thread's next picture. libjpeg's pools
// would zero them again and fault them in page by page, which costs as much as reading the
// picture.
class CoefficientStore {
public:
    CoefficientStore() = default;
    // Keeps its memory for the thread's next store.
    ~CoefficientStore();
    CoefficientStore(const CoefficientStore&) = delete;
    CoefficientStore& operator=(const CoefficientStore&) = delete;

    // From now on `decoder` takes its block arrays from this store, which must outlive its use.
    // Takes the decoder's client_data.
    void serve(j_decompress_ptr decoder);

    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        JBLOCKROW* rowPointers = nullptr; // once realized
    };
    // One of this store's arrays, as jpeg_read_coefficients returns it; nothing for another.
    const Array* find(jvirt_barray_ptr array) const;

private:
    static jvirt_barray_ptr request(j_common_ptr owner, int pool, boolean preZero,
                                    JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
    static void realize(j_common_ptr owner);
    static JBLOCKARRAY access(j_common_ptr owner, jvirt_barray_ptr array, JDIMENSION start,
                              JDIMENSION count, boolean writable);

    // A colour picture has three components; four leaves room for what libjpeg might add.
    std::array<Array, 4> arrays_{};
    int count_ = 0;
    std::shared_ptr<std::uint8_t[]> memory_;
    std::size_t held_ = 0;
    decltype(jpeg_memory_mgr::request_virt_barray) request_ = nullptr;
    decltype(jpeg_memory_mgr::realize_virt_arrays) realize_ = nullptr;
    decltype(jpeg_memory_mgr::access_virt_barray) access_ = nullptr;
};

// Block arrays an encoder reads from jpeg_write_coefficients whose rows are made as it asks
// for them, so a turned picture never exists whole a second time.
class BlockRowSource {
public:
    virtual ~BlockRowSource() = default;
    // Rows `start` to `start + count` of component `k`, valid until the next call. Must not
    // throw: libjpeg's frames are between the encoder and this call.
    virtual JBLOCKARRAY rows(int k, JDIMENSION start, JDIMENSION count) noexcept = 0;
};

class EncoderView {
public:
    // From now on `encoder` reads the arrays of arrays() from `source`, which must outlive its
    // use. Takes the encoder's client_data.
    EncoderView(j_compress_ptr encoder, BlockRowSource& source);
    EncoderView(const EncoderView&) = delete;
    EncoderView& operator=(const EncoderView&) = delete;

    // What to hand to jpeg_write_coefficients.
    jvirt_barray_ptr* arrays() { return tokens_.data(); }

private:
    static JBLOCKARRAY access(j_common_ptr owner, jvirt_barray_ptr array, JDIMENSION start,
                              JDIMENSION count, boolean writable);

    BlockRowSource& source_;
    // Stand-ins the encoder passes back to access(); their addresses name the components.
    std::array<char, MAX_COMPONENTS> marks_{};
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> tokens_{};
    decltype(jpeg_memory_mgr::access_virt_barray) access_ = nullptr;
};

} // namespace orvane::jpeg
