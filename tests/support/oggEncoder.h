/*
 * Feeds samples through libvorbis in chunks, packs the resulting packets into Ogg pages with
 * libogg and appends each page to a string, which is the whole file. An empty string means the
 * encoder refused the channels, rate or quality.
 */
#pragma once

// Encodes 16-bit PCM as an Ogg Vorbis file in memory, so that music tests and benchmarks make
// their own tracks.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::string encodeOggVorbis(const std::vector<int16_t>& interleaved, int channels, int rate = 44100,
                                   float quality = 0.5f)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return std::string();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_page page;
    // A page only points into the stream's own memory, so its bytes are copied out before the next
    // libogg call.
    auto writePage = [&out](const ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
        out.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even though they do not fill a page; Vorbis needs the audio
    // to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    // A frame is one sample per channel; samples left over from an incomplete last frame are
    // dropped.
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    constexpr size_t CHUNK = 4096;
    bool finished = false;
    // With 10000 frames the passes take 4096, 4096 and 1808, and a fourth finds n == 0 and tells
    // the encoder that the input has ended.
    for (size_t done = 0; !finished;) {
        const size_t n = std::min(CHUNK, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Scales to the encoder's float range: -32768 becomes -1.0 and 16384 becomes 0.5.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // The encoder holds samples back until it has enough for a block, so one chunk may yield
        // none or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page))
                        finished = true;
                }
            }
        }
        // Ends the loop even if the last page was not full enough for pageout; the flush below
        // writes it.
        if (n == 0)
            finished = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    // The info goes last, since the block and the encoder state were set up from it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
