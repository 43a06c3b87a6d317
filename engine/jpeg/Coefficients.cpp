#include "engine/jpeg/Coefficients.h"

#include "engine/jpeg/LargePages.h"

#include <cstdlib>
#include <cstring>
// jerror.h after jpeglib.h, which Coefficients.h brings.
#include <jerror.h>
#include <new>
#include <utility>

namespace orvane::jpeg {

namespace {

// Far beyond any picture the callers let through; a guard against arithmetic gone wrong.
constexpr std::size_t mostBytes = std::size_t{1} << 31;

[[noreturn]] void fail(j_common_ptr owner, int code) {
    owner->err->msg_code = code;
    owner->err->msg_parm.i[0] = 0;
    (*owner->err->error_exit)(owner);
    std::abort(); // error_exit does not return
}

// The last store's memory on this thread, kept for the next photo: a photo's worth of fresh
// pages costs far more to fault in than to clear.
struct Spare {
    std::shared_ptr<std::uint8_t[]> memory;
    std::size_t size = 0;
};
thread_local Spare spare;

// Zero-filled memory of at least `size` bytes: the spare when it fits without wasting much,
// else fresh pages (the spare is let go first, so the two are never held at once).
std::shared_ptr<std::uint8_t[]> zeroedMemory(std::size_t size, std::size_t& held) {
    if (spare.memory && spare.size >= size && spare.size / 2 <= size) {
        std::memset(spare.memory.get(), 0, size);
        held = spare.size;
        return std::exchange(spare.memory, nullptr);
    }
    spare = {};
    held = size;
    return largePagesOf(size);
}

} // namespace

CoefficientStore::~CoefficientStore() {
    if (memory_) {
        spare = {std::move(memory_), held_};
    }
}

void CoefficientStore::serve(j_decompress_ptr decoder) {
    jpeg_memory_mgr* memory = decoder->mem;
    request_ = memory->request_virt_barray;
    realize_ = memory->realize_virt_arrays;
    access_ = memory->access_virt_barray;
    memory->request_virt_barray = &CoefficientStore::request;
    memory->realize_virt_arrays = &CoefficientStore::realize;
    memory->access_virt_barray = &CoefficientStore::access;
    decoder->client_data = this;
}

const CoefficientStore::Array* CoefficientStore::find(jvirt_barray_ptr array) const {
    for (int k = 0; k < count_; ++k) {
        if (reinterpret_cast<jvirt_barray_ptr>(const_cast<Array*>(&arrays_[k])) == array) {
            return &arrays_[k];
        }
    }
    return nullptr;
}

jvirt_barray_ptr CoefficientStore::request(j_common_ptr owner, int, boolean,
                                           JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION) {
    auto* store = static_cast<CoefficientStore*>(owner->client_data);
    if (store->memory_ || store->count_ == static_cast<int>(store->arrays_.size())) {
        fail(owner, JERR_VIRTUAL_BUG);
    }
    Array& array = store->arrays_[static_cast<std::size_t>(store->count_++)];
    array.blocksPerRow = blocksPerRow;
    array.rows = rows;
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void CoefficientStore::realize(j_common_ptr owner) {
    auto* store = static_cast<CoefficientStore*>(owner->client_data);
    (*store->realize_)(owner); // libjpeg's own arrays, if it asked for any other kind
    if (store->memory_ || store->count_ == 0) {
        return;
    }
    std::size_t pointers = 0;
    std::size_t blocks = 0;
    for (int k = 0; k < store->count_; ++k) {
        const Array& array = store->arrays_[static_cast<std::size_t>(k)];
        pointers += array.rows;
        blocks += std::size_t{array.blocksPerRow} * array.rows;
    }
    const std::size_t blockBytes = blocks * sizeof(JBLOCK);
    const std::size_t pointerBytes =
        (pointers * sizeof(JBLOCKROW) + sizeof(JBLOCK) - 1) / sizeof(JBLOCK) * sizeof(JBLOCK);
    if (blockBytes > mostBytes) {
        fail(owner, JERR_OUT_OF_MEMORY);
    }
    bool allocated = true;
    try {
        store->memory_ = zeroedMemory(blockBytes + pointerBytes, store->held_);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        fail(owner, JERR_OUT_OF_MEMORY);
    }
    // The row pointers first, then the blocks, all of them zero as libjpeg expects.
    auto* nextPointer = reinterpret_cast<JBLOCKROW*>(store->memory_.get());
    auto* nextBlock = reinterpret_cast<JBLOCKROW>(store->memory_.get() + pointerBytes);
    for (int k = 0; k < store->count_; ++k) {
        Array& array = store->arrays_[static_cast<std::size_t>(k)];
        array.rowPointers = nextPointer;
        for (JDIMENSION r = 0; r < array.rows; ++r) {
            array.rowPointers[r] = nextBlock;
            nextBlock += array.blocksPerRow;
        }
        nextPointer += array.rows;
    }
}

JBLOCKARRAY CoefficientStore::access(j_common_ptr owner, jvirt_barray_ptr array, JDIMENSION start,
                                     JDIMENSION count, boolean writable) {
    auto* store = static_cast<CoefficientStore*>(owner->client_data);
    const Array* found = store->find(array);
    if (!found) {
        return (*store->access_)(owner, array, start, count, writable);
    }
    if (!found->rowPointers || start > found->rows || count > found->rows - start) {
        fail(owner, JERR_BAD_VIRTUAL_ACCESS);
    }
    return found->rowPointers + start;
}

EncoderView::EncoderView(j_compress_ptr encoder, BlockRowSource& source)
    : source_(source) {
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        tokens_[k] = reinterpret_cast<jvirt_barray_ptr>(&marks_[k]);
    }
    access_ = encoder->mem->access_virt_barray;
    encoder->mem->access_virt_barray = &EncoderView::access;
    encoder->client_data = this;
}

JBLOCKARRAY EncoderView::access(j_common_ptr owner, jvirt_barray_ptr array, JDIMENSION start,
                                JDIMENSION count, boolean writable) {
    auto* view = static_cast<EncoderView*>(owner->client_data);
    for (std::size_t k = 0; k < view->tokens_.size(); ++k) {
        if (view->tokens_[k] == array) {
            JBLOCKARRAY rows = view->source_.rows(static_cast<int>(k), start, count);
            if (!rows) {
                fail(owner, JERR_BAD_VIRTUAL_ACCESS);
            }
            return rows;
        }
    }
    return (*view->access_)(owner, array, start, count, writable);
}

} // namespace orvane::jpeg
