/*
 * boundary_entry NAME, BODY (for assembler files): defines the entry NAME,
 * which calls BODY with its caller's arguments and returns BODY's result.
 * BODY keeps a TBoundary open (ui/Boundary.h). When BODY has asked for it
 * (BoundaryRelease set), NAME returns through FreeLibrary instead: it jumps
 * there with its caller's return address on top of the stack, so that
 * FreeLibrary returns straight to the caller and no instruction of this
 * library runs once its last reference is gone. The result the caller then
 * gets is FreeLibrary's (the library's windows are gone by then).
 *
 * 64-bit: BODY takes at most four arguments, all in registers. 32-bit (a
 * camera library, which never lets itself go): NAME only jumps to BODY.
 */
#if defined(__x86_64__)

.macro boundary_entry name, body
        .text
        .globl \name
        .def \name; .scl 2; .type 32; .endef
        .p2align 4
        .seh_proc \name
\name:
        subq $40, %rsp
        .seh_stackalloc 40
        .seh_endprologue
        call \body
        movq BoundaryRelease(%rip), %rcx
        testq %rcx, %rcx
        jnz 1f
        addq $40, %rsp
        ret
1:
        movq $0, BoundaryRelease(%rip)
        addq $40, %rsp
        rex64 jmp *__imp_FreeLibrary(%rip)
        .seh_endproc
.endm

#else

.macro boundary_entry name, body
        .text
        .globl \name
        .def \name; .scl 2; .type 32; .endef
        .p2align 4
\name:
        jmp \body
.endm

#endif
