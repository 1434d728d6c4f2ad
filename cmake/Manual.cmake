# The user manual: docs/manual.adoc (and the chapters it includes) becomes
# <build>/Documentation/Meshwright.User Manual.<version>.External.pdf, where Help finds it in
# the build tree, and docs/man/*.adoc become man pages that share the manual's chapters.
# Both need Debian's asciidoctor and ruby-asciidoctor-pdf; without them the build goes on
# without the manual.
find_program(MW_ASCIIDOCTOR asciidoctor)
find_program(MW_ASCIIDOCTOR_PDF asciidoctor-pdf)

set(MW_DOCS ${CMAKE_SOURCE_DIR}/docs)
file(GLOB_RECURSE mw_doc_sources CONFIGURE_DEPENDS ${MW_DOCS}/*.adoc ${MW_DOCS}/images/*.png)
set(MW_MANUAL_PDF)
set(MW_MAN_PAGES)

if(MW_ASCIIDOCTOR_PDF)
  set(MW_MANUAL_PDF "${CMAKE_BINARY_DIR}/Documentation/Meshwright.User Manual.${MW_VERSION}.External.pdf")
  add_custom_command(OUTPUT ${MW_MANUAL_PDF}
    COMMAND ${MW_ASCIIDOCTOR_PDF} --failure-level=WARN -a mw-version=${MW_VERSION}
            -o ${MW_MANUAL_PDF} ${MW_DOCS}/manual.adoc
    DEPENDS ${mw_doc_sources}
    COMMENT "Building the user manual (PDF)"
    VERBATIM)
  add_custom_target(manual ALL DEPENDS ${MW_MANUAL_PDF})
else()
  message(STATUS "asciidoctor-pdf not found: the PDF manual is not built")
endif()

if(MW_ASCIIDOCTOR)
  file(GLOB mw_man_sources CONFIGURE_DEPENDS ${MW_DOCS}/man/*.adoc)
  foreach(source ${mw_man_sources})
    get_filename_component(page ${source} NAME_WLE)  # meshwright-convert.1
    string(REGEX REPLACE "\\.[0-9]$" "" program ${page})
    # A page is built for each program this build makes.
    if(NOT TARGET ${program})
      continue()
    endif()
    set(output ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${output}
      COMMAND ${MW_ASCIIDOCTOR} --failure-level=WARN -b manpage -a mw-version=${MW_VERSION}
              -D ${CMAKE_BINARY_DIR}/man ${source}
      DEPENDS ${mw_doc_sources}
      COMMENT "Building the man page ${page}"
      VERBATIM)
    list(APPEND MW_MAN_PAGES ${output})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${MW_MAN_PAGES})
else()
  message(STATUS "asciidoctor not found: the man pages are not built")
endif()
