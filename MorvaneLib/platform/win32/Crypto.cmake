# AES, HMAC-SHA1 and PBKDF2 come from the system's bcrypt.dll.
target_link_libraries(MorvaneLibInternal PRIVATE bcrypt)
