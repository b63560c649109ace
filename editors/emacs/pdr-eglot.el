;;; pdr-eglot.el --- pdrlint's language server for README.PDR files, with eglot

;; Load it from init.el: (load "/path/to/pdrchk/editors/emacs/pdr-eglot.el")

(define-derived-mode pdr-mode text-mode "PDR"
  "README.PDR program description files."
  (setq-local font-lock-defaults
              '((("^     :[A-Z0-9 ()/,.-]+:" . font-lock-keyword-face))))
  ;; CR LF line ends, as the checker wants them.
  (setq-local buffer-file-coding-system 'undecided-dos))

(add-to-list 'auto-mode-alist '("\\.[Pp][Dd][Rr]\\'" . pdr-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(pdr-mode . ("pdrlint" "--lsp"))))

(add-hook 'pdr-mode-hook #'eglot-ensure)

;;; pdr-eglot.el ends here
