# The crypto module runs over the system's libcrypto.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
target_link_libraries(MorvaneLibInternal PRIVATE OpenSSL::Crypto)
