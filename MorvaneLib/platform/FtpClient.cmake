# The FTP client runs over libcurl.
find_package(CURL REQUIRED)
target_link_libraries(MorvaneLibInternal PRIVATE CURL::libcurl)
