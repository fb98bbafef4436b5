# FTP goes through the system's client in wininet.dll.
target_link_libraries(MorvaneLibInternal PRIVATE wininet)
