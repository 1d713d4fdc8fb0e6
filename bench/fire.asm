; The window benchmark's peer picture: a mode 13h fire at 70 frames a second, as a DOS .COM
; program for a DOS emulator. The timer is set to 70 Hz and the program halts between frames,
; so the emulator spends its time on the picture, not on a polling loop. Esc ends it.
; Assembled with nasm -f bin.
        org 100h

rows    equ 48                  ; the fire's band at the bottom of the screen
top     equ (200 - rows) * 320

        mov ax, 13h
        int 10h
        call palette
        mov al, 36h             ; channel 0, square wave, divisor low then high
        out 43h, al
        mov ax, 1193182 / 70
        out 40h, al
        mov al, ah
        out 40h, al
        push 0A000h
        pop es
        sti

frame:  hlt                     ; one timer tick a frame
        call seed
        call spread
        mov ah, 1
        int 16h
        jz frame
        xor ah, ah
        int 16h
        cmp ah, 1               ; Esc's scan code
        jne frame

        mov al, 36h             ; the timer back to its 18.2 Hz
        out 43h, al
        xor al, al
        out 40h, al
        out 40h, al
        mov ax, 3
        int 10h
        ret

; Black through red and yellow to white.
palette:
        mov dx, 3C8h
        xor al, al
        out dx, al
        inc dx
        xor bx, bx
.entry: mov al, bl
        shr al, 1
        call level
        out dx, al              ; red
        mov al, bl
        sub al, 64
        jnc .g
        xor al, al
.g:     call level
        out dx, al              ; green
        mov al, bl
        sub al, 160
        jnc .b
        xor al, al
.b:     call level
        out dx, al              ; blue
        inc bl
        jnz .entry
        ret

; AL capped at 63.
level:  cmp al, 63
        jbe .ok
        mov al, 63
.ok:    ret

; The two rows below the screen get new random heat each frame.
seed:   mov di, 64000
        mov cx, 640
        mov ax, [random]
.px:    mov bx, 25173
        push dx
        mul bx
        pop dx
        add ax, 13849
        mov [es:di], ah
        inc di
        loop .px
        mov [random], ax
        ret

; Each pixel of the band becomes the average of the three below it and the one below those,
; a little cooler.
spread: mov di, top
        mov cx, rows * 320
        xor bx, bx
.px:    xor ax, ax
        mov bl, [es:di + 319]
        add ax, bx
        mov bl, [es:di + 320]
        add ax, bx
        mov bl, [es:di + 321]
        add ax, bx
        mov bl, [es:di + 640]
        add ax, bx
        shr ax, 2
        jz .put
        dec al
.put:   mov [es:di], al
        inc di
        loop .px
        ret

random: dw 1
