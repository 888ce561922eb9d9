// SPDX-License-Identifier: MIT
// The iconv that the commands' GBK conversion asks for, in the browser: CP936 to UTF-16LE and
// back, answered from the table that the build wrote from glibc's iconv, so that the page
// decodes and encodes every byte as the desktop does. Any other conversion is refused (EINVAL),
// as iconv_open refuses an encoding it does not know.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "gbk_table.h"

namespace {

enum class Way { Decode, Encode };

// Two distinct addresses stand for the two descriptors; neither holds state between calls.
Way decoder = Way::Decode;
Way encoder = Way::Encode;

std::uint16_t DecodePair(std::uint8_t lead, std::uint8_t trail) {
    return jiami::web::GbkDecodeTable[0x100 + ((lead - 0x80) << 8 | trail)];
}

// The code of a character, or GbkNone.
std::uint16_t EncodeUnit(std::uint16_t unit) {
    const std::uint32_t* begin = jiami::web::GbkEncodeTable;
    const std::uint32_t* end = begin + jiami::web::GbkEncodeEntries;
    const std::uint32_t* at = std::lower_bound(begin, end, std::uint32_t{unit} << 16);
    return at != end && at[0] >> 16 == unit ? static_cast<std::uint16_t>(at[0] & 0xFFFF)
                                            : jiami::web::GbkNone;
}

std::size_t Fail(int errnum) {
    errno = errnum;
    return static_cast<std::size_t>(-1);
}

std::size_t Decode(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
                   std::size_t& outLeft) {
    while (inLeft > 0) {
        std::uint16_t unit = jiami::web::GbkDecodeTable[in[0]];
        std::size_t used = 1;
        if (unit == jiami::web::GbkNone && in[0] >= 0x81) {
            if (inLeft < 2) {
                return Fail(EINVAL);  // a lead byte at the end: incomplete
            }
            unit = DecodePair(in[0], in[1]);
            used = 2;
        }
        if (unit == jiami::web::GbkNone) {
            return Fail(EILSEQ);
        }
        if (outLeft < 2) {
            return Fail(E2BIG);
        }
        out[0] = static_cast<std::uint8_t>(unit);
        out[1] = static_cast<std::uint8_t>(unit >> 8);
        out += 2;
        outLeft -= 2;
        in += used;
        inLeft -= used;
    }
    return 0;
}

std::size_t Encode(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out,
                   std::size_t& outLeft) {
    while (inLeft > 0) {
        if (inLeft < 2) {
            return Fail(EINVAL);
        }
        const std::uint16_t code = EncodeUnit(static_cast<std::uint16_t>(in[0] | in[1] << 8));
        if (code == jiami::web::GbkNone) {
            return Fail(EILSEQ);
        }
        const std::size_t size = code < 0x100 ? 1 : 2;
        if (outLeft < size) {
            return Fail(E2BIG);
        }
        if (size == 1) {
            out[0] = static_cast<std::uint8_t>(code);
        } else {
            out[0] = static_cast<std::uint8_t>(code >> 8);
            out[1] = static_cast<std::uint8_t>(code);
        }
        out += size;
        outLeft -= size;
        in += 2;
        inLeft -= 2;
    }
    return 0;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
    if (std::strcmp(to, "UTF-16LE") == 0 && std::strcmp(from, "CP936") == 0) {
        return &decoder;
    }
    if (std::strcmp(to, "CP936") == 0 && std::strcmp(from, "UTF-16LE") == 0) {
        return &encoder;
    }
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
    if (in == nullptr || *in == nullptr) {
        return 0;  // back to the initial state: there is no state
    }
    const auto* ip = reinterpret_cast<const std::uint8_t*>(*in);
    auto* op = reinterpret_cast<std::uint8_t*>(*out);
    const std::size_t r = static_cast<Way*>(cd) == &decoder ? Decode(ip, *inLeft, op, *outLeft)
                                                            : Encode(ip, *inLeft, op, *outLeft);
    *in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(ip));
    *out = reinterpret_cast<char*>(op);
    return r;
}

int iconv_close(iconv_t) {
    return 0;
}

}  // extern "C"
