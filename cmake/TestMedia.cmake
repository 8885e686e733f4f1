# Test media, made at build time with ffmpeg (never committed): a short H.264 MP4 with AAC sound,
# an end-card GIF and an icon, a 640x480 JPEG photo for the picture tests, the 5 s 720x1280 video and the 60-frame 480x480 GIF the benches
# decode, and seed files for the GIF and picture fuzzers. Everything lands in ${STRAPGO_TEST_MEDIA_DIR}.
# The end-card GIF gets a comment block (ffmpeg writes none): STRAPGO_TEST_GIF_COMMENT, which the
# end card logs.
find_program(STRAPGO_FFMPEG ffmpeg REQUIRED)
set(STRAPGO_TEST_GIF_COMMENT "end card made by the test media step")
add_executable(strapgo_gif_comment ${CMAKE_CURRENT_LIST_DIR}/../tools/gif_comment.cpp)
set(STRAPGO_TEST_MEDIA_DIR ${CMAKE_BINARY_DIR}/testmedia)
set(_ff ${STRAPGO_FFMPEG} -hide_banner -loglevel error -nostdin -y)
set(_m ${STRAPGO_TEST_MEDIA_DIR})
add_custom_command(
  OUTPUT ${_m}/ad.mp4 ${_m}/bench_720x1280.mp4 ${_m}/bench_480.gif ${_m}/corpus/gif/seed.gif ${_m}/corpus/picture/seed.png
         ${_m}/corpus/picture/seed.jpg ${_m}/icon.png ${_m}/photo.jpg ${_m}/card.gif
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_m}/corpus/gif ${_m}/corpus/picture
  COMMAND ${_ff} -f lavfi -i testsrc2=size=360x640:rate=30 -f lavfi -i sine=frequency=440:sample_rate=44100
          -t 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest ${_m}/ad.mp4
  COMMAND ${_ff} -f lavfi -i testsrc2=size=720x1280:rate=30 -f lavfi -i sine=frequency=330:sample_rate=44100
          -t 5 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest ${_m}/bench_720x1280.mp4
  COMMAND ${_ff} -f lavfi -i testsrc2=size=480x480:rate=20 -frames:v 60 ${_m}/bench_480.gif
  COMMAND ${_ff} -f lavfi -i testsrc=size=48x48:rate=10 -frames:v 6 ${_m}/corpus/gif/seed.gif
  COMMAND ${_ff} -f lavfi -i testsrc=size=32x32 -frames:v 1 ${_m}/corpus/picture/seed.png
  COMMAND ${_ff} -f lavfi -i testsrc=size=32x32 -frames:v 1 ${_m}/corpus/picture/seed.jpg
  COMMAND ${_ff} -f lavfi -i testsrc2=size=128x128 -frames:v 1 ${_m}/icon.png
  COMMAND ${_ff} -f lavfi -i testsrc2=size=640x480 -frames:v 1 ${_m}/photo.jpg
  COMMAND ${_ff} -f lavfi -i testsrc2=size=320x320:rate=12 -frames:v 24 ${_m}/card_plain.gif
  COMMAND strapgo_gif_comment ${_m}/card_plain.gif ${_m}/card.gif ${STRAPGO_TEST_GIF_COMMENT}
  COMMAND ${CMAKE_COMMAND} -E rm ${_m}/card_plain.gif
  DEPENDS strapgo_gif_comment
  VERBATIM)
add_custom_target(strapgo_test_media ALL DEPENDS ${_m}/ad.mp4)
