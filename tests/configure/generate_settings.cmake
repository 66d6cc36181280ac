# cmake -DPASSWORD=<password> -DSOURCE=<source folder> -DOUT=<folder> -P generate_settings.cmake
# Writes <folder>/sondix/build_settings.h the way the project's configure does.
include(${SOURCE}/cmake/DatabasePassword.cmake)
sondix_password_literal("${PASSWORD}" SONDIX_DB_PASSWORD_LITERAL)
configure_file(${SOURCE}/common/build_settings.h.in ${OUT}/sondix/build_settings.h @ONLY)
