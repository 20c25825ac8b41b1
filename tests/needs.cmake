# The test that stands for the ones that cannot run: it fails, naming on
# one line the Debian packages they need.
message(NOTICE "The tests need programs that are missing: sudo apt-get install ${PACKAGES}")
message(FATAL_ERROR "No test ran.")
