# Documents are opened through the shell (shell32.dll).
target_link_libraries(MorvaneLibInternal PRIVATE shell32)
