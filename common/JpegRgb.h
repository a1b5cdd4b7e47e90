// libjpeg with its errors as messages instead of an exit: the error manager, and a whole JPEG
// decoded into RGB rows. Portable; the includer links libjpeg.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace jpegrgb {

// libjpeg reports errors through error_exit, which must not return: this one keeps the message
// and jumps back to the setjmp on Jump. Warnings are not printed.
struct ErrorManager {
    jpeg_error_mgr Base;  // first: libjpeg's err points here
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];

    // The err of a compress or decompress struct.
    jpeg_error_mgr* Use()
    {
        jpeg_std_error(&Base);
        Base.error_exit = Exit;
        Base.output_message = Quiet;
        Message[0] = 0;
        return &Base;
    }

    static void Exit(j_common_ptr C)
    {
        auto* E = reinterpret_cast<ErrorManager*>(C->err);
        (*C->err->format_message)(C, E->Message);
        std::longjmp(E->Jump, 1);
    }
    static void Quiet(j_common_ptr) {}
};

// Decodes the Size bytes at Data into Rgb (three bytes a pixel, top row first) and sets Width and
// Height. False, with Message set, when libjpeg cannot read them or a side is longer than
// MaxSide. Kept free of C++ objects with destructors between setjmp and longjmp.
inline bool Decode(const unsigned char* Data, unsigned long Size, std::vector<unsigned char>& Rgb, int& Width,
                   int& Height, char (&Message)[JMSG_LENGTH_MAX], JDIMENSION MaxSide = 16384)
{
    jpeg_decompress_struct J;
    ErrorManager E;
    J.err = E.Use();
    jpeg_create_decompress(&J);
    if (setjmp(E.Jump)) {
        std::snprintf(Message, JMSG_LENGTH_MAX, "%s", E.Message);
        jpeg_destroy_decompress(&J);
        return false;
    }
    jpeg_mem_src(&J, Data, Size);
    jpeg_read_header(&J, TRUE);
    if (J.image_width > MaxSide || J.image_height > MaxSide) {
        std::snprintf(Message, JMSG_LENGTH_MAX, "a picture of %u x %u pixels is larger than supported",
                      J.image_width, J.image_height);
        jpeg_destroy_decompress(&J);
        return false;
    }
    J.out_color_space = JCS_RGB;
    jpeg_start_decompress(&J);
    Width = int(J.output_width);
    Height = int(J.output_height);
    Rgb.resize(size_t(Width) * Height * 3);
    while (J.output_scanline < J.output_height) {
        JSAMPROW Row = Rgb.data() + size_t(J.output_scanline) * Width * 3;
        jpeg_read_scanlines(&J, &Row, 1);
    }
    jpeg_finish_decompress(&J);
    jpeg_destroy_decompress(&J);
    return true;
}

}  // namespace jpegrgb
