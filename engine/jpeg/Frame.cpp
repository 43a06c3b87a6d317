/*
 * Copies a Frame's sampling factors and quantisation tables onto an encoder, giving component k
 * table k, and switches off optimised Huffman tables, JFIF and Adobe markers, so the encoder codes
 * with exactly the frame's tables and nothing added.
 */
#include "engine/jpeg/Frame.h"

namespace orvane::jpeg {

void useFrame(jpeg_compress_struct& info, const Frame& frame) {
    for (int k = 0; k < frame.components; ++k) {
        info.comp_info[k].h_samp_factor = frame.h[k];
        info.comp_info[k].v_samp_factor = frame.v[k];
        info.comp_info[k].quant_tbl_no = k;
        JQUANT_TBL*& table = info.quant_tbl_ptrs[k];
        if (!table) {
            table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&info));
        }
        std::copy(frame.quant[k].begin(), frame.quant[k].end(), table->quantval);
        // FALSE makes libjpeg write this table into the new file's headers, including a table
        // reused from an earlier encode.
        table->sent_table = FALSE;
    }
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    info.write_JFIF_header = FALSE;
    info.write_Adobe_marker = FALSE;
}

} // namespace orvane::jpeg
