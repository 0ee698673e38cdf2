# velquin_embed_file(<target> <symbol> <file>)
# Links the bytes of <file> into <target> as `extern "C" const unsigned char <symbol>[]` with
# `extern "C" const unsigned long long <symbol>_size`. An empty <file> embeds zero bytes.
function(velquin_embed_file target symbol file)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  if(file)
    set(incbin "    .incbin \"${file}\"")
  else()
    set(incbin "")
  endif()
  file(CONFIGURE OUTPUT "${asm}" CONTENT
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_size
    .balign 16
${symbol}:
${incbin}
${symbol}_end:
    .byte 0
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
" @ONLY)
  if(file)
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  endif()
  target_sources(${target} PRIVATE "${asm}")
endfunction()
