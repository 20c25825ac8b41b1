# The test that stands for the ones that cannot run: it fails, naming the
# Debian packages they need.
message(FATAL_ERROR "The tests need programs that are missing: sudo apt-get install ${PACKAGES}")
