# The memory of other processes comes from psapi.
target_link_libraries(MorvaneLibInternal PRIVATE psapi)
