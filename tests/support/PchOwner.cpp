// Owner of a precompiled header the test executables share (lumeris_test_pch
// in cmake/Lumeris.cmake): the header is made with this target's flags.
