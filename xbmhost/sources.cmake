# The host's portable sources, one list for both builds: xbmhost's
# (xbmhost/CMakeLists.txt) and the WebAssembly converter's (web/), which adds
# only its glue and the platform's calls of its own. Relative to xbmhost/.
set(XBM_HOST_CORE_SOURCES
  base/byte_source.cpp base/file_names.cpp base/module_calls.cpp base/numbers.cpp
  convert/convert_steps.cpp convert/picture_bits.cpp
  formats/netpbm.cpp formats/picture_kinds.cpp formats/picture_read.cpp
  picture/one_bit.cpp picture/transform.cpp picture/resample.cpp picture/tone.cpp
  platform/system_error.cpp platform/files.cpp platform/interrupts.cpp)
# The readers through libspng, libjpeg-turbo, giflib and stb_image (on
# Windows the system's imaging component reads instead: formats/png_wic.cpp).
set(XBM_HOST_LIBRARY_READERS
  formats/png_spng.cpp formats/jpeg_turbo.cpp formats/gif_lib.cpp formats/bmp_stb.cpp)
# Resampling and the tone round through the maths library: both builds
# compile them without contracted floating point, so that both give the same
# bytes.
set(XBM_HOST_EXACT_FLOAT_SOURCES picture/resample.cpp picture/tone.cpp)
