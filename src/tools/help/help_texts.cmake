# The help texts of src/tools/help embedded in lawdesk_tools: a source
# generated from the text files whenever one of them changes.
file(GLOB lawdesk_help_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/tools/help/*.txt)
set(lawdesk_help_source ${CMAKE_BINARY_DIR}/generated/help_data.cpp)
add_custom_command(
  OUTPUT ${lawdesk_help_source}
  COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_SOURCE_DIR}/src/tools/help
          -DOUT=${lawdesk_help_source} -P ${PROJECT_SOURCE_DIR}/src/tools/help/embed.cmake
  DEPENDS ${lawdesk_help_files} ${PROJECT_SOURCE_DIR}/src/tools/help/embed.cmake
  COMMENT "Embedding the help texts")
target_sources(lawdesk_tools PRIVATE ${lawdesk_help_source})
