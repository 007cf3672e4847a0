/*
 * The forwarding functions of the host API and their pointers.
 *
 * Each stub tests its pointer and, when the host exports the function, jumps
 * to it with the caller's registers and stack untouched, so the arguments
 * reach the host exactly as the caller passed them whatever the function's
 * parameter list is. A stub whose pointer is null returns the neutral result
 * of its kind. The stubs never touch the stack, so they need no unwind data.
 * viewer::select and viewer::cross_sections_style are C++ functions
 * (HostBinding.cpp); their pointers are here with the others.
 */
#include "host/HostFunctionList.h"

        .bss
        .p2align 3
#define POINTER(name, result, shape) .globl p_##name; p_##name: .quad 0;
VIEWER_HOST_FUNCTIONS(POINTER)

        .section .rdata,"dr"
        .p2align 3
unit_factor_one:
        .double 1.0

        .text

.macro stub name
        .globl \name
        .def \name; .scl 2; .type 32; .endef
        .p2align 4
\name:
        movq p_\name(%rip), %rax
        testq %rax, %rax
        jz 1f
        jmp *%rax
1:
.endm

.macro forward_R_INT name
        stub \name
        xorl %eax, %eax
        ret
.endm

.macro forward_R_VOID name
        stub \name
        ret
.endm

.macro forward_R_DOUBLE name
        stub \name
        xorps %xmm0, %xmm0
        ret
.endm

.macro forward_R_UNIT name
        stub \name
        movsd unit_factor_one(%rip), %xmm0
        ret
.endm

/* Bound like the others, but never calls the host. */
.macro forward_R_NONE name
        .globl \name
        .def \name; .scl 2; .type 32; .endef
        .p2align 4
\name:
        ret
.endm

#define STUB_ANY(name, result) forward_##result name;
#define STUB_TYPED(name, result) forward_##result name;
#define STUB_CPP(name, result)
#define STUB(name, result, shape) STUB_##shape(name, result)
VIEWER_HOST_FUNCTIONS(STUB)
