# `cpack -G DEB` in the build folder: one Debian package of everything
# `cmake --install` lays down (libraries, headers, lritrx, manual page, the
# example service unit in /usr/share/doc/lritrx/examples).
set(CPACK_PACKAGE_NAME lritrx)
set(CPACK_PACKAGE_VENDOR "LRIT receiver developers")
set(CPACK_PACKAGE_CONTACT "LRIT receiver developers <lritrx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HRIT/LRIT receiving station for the GOES satellites")
set(CPACK_PACKAGE_DESCRIPTION
    "Soft symbols, frames or network streams to the LRIT and EMWIN files of the GOES\n\
HRIT/LRIT downlinks: Viterbi and NRZ-M decoding, frame sync, Reed-Solomon, packets,\n\
Rice decompression, EMWIN bulletins; statsd and Prometheus monitoring.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Dependencies read from the binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
