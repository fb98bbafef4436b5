# Random bytes come from the system's generator in bcrypt.dll.
target_link_libraries(MorvaneLibInternal PRIVATE bcrypt)
